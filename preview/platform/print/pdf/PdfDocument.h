// A PDF document written as it is drawn: each page goes to the file when it
// ends, and only the fonts' glyph sets and the objects' offsets stay in
// memory until the document is finished. Coordinates on a page are twips
// from the page's origin, y downwards.
#pragma once

#include <QHash>
#include <QRawFont>
#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/pdf/PdfFont.h"
#include "platform/print/pdf/PdfObjectWriter.h"

namespace KOLVEPreview {

class PdfDocument {
  public:
    struct Info {
        QString title;
        QString creator;
    };

    // Creates the file; the reason when it cannot.
    std::optional<QString> Open(const QString& path, const Info& info);

    // Starts a page of the given size in points, the origin of its drawing
    // `originX`, `originY` twips from the top left corner.
    void BeginPage(double widthPt, double heightPt, double originX, double originY);
    // The content of the page in hand, for the page painter to append to.
    std::string& Content() { return content_; }
    // Writes the page in hand out.
    void EndPage();
    bool PageOpen() const { return pageOpen_; }

    // The embedded font for a resolved font, made on first use.
    PdfFont& FontFor(const QRawFont& raw);

    // Ends the page in hand, writes the fonts and the document's tables and
    // closes the file; the reason when something could not be written.
    std::optional<QString> Finish();
    // Closes the file unfinished (the caller removes it).
    void Abort() { out_.Abort(); }

  private:
    PdfObjectWriter out_;
    Info info_;
    int catalog_ = 0, pages_ = 0, resources_ = 0, infoObject_ = 0;
    std::vector<int> kids_;
    bool pageOpen_ = false;
    double pageWidth_ = 0, pageHeight_ = 0;
    std::string content_;
    std::deque<PdfFont> fonts_;  // references stay valid as it grows
    QHash<QString, PdfFont*> fontsByFace_;
};

}  // namespace KOLVEPreview
