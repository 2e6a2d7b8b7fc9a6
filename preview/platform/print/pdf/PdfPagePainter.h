// Draws display-list operations (twips) into the page in hand of a PDF
// document: colours, pen width and font are set only when they change, runs
// of lines go out as one path, and texts as glyph strings of embedded fonts.
// Text the fast path lays out is drawn from the same glyphs and advances it
// was measured with; other text is shaped by Qt's text layout, as Qt would
// draw it, and carries its characters for extraction.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/Picture.h"

class QRawFont;

namespace KOLVEPreview {

class FontCache;
class PdfDocument;
class PdfFont;
struct ResolvedFont;

class PdfPagePainter {
  public:
    explicit PdfPagePainter(PdfDocument& document);
    PdfPagePainter(const PdfPagePainter&) = delete;
    PdfPagePainter& operator=(const PdfPagePainter&) = delete;

    void Draw(const DrawOp& op);
    // Closes what is open (a path, a text object): call before the page ends.
    void Flush();
    // A new page starts with the default state.
    void Forget();

  private:
    // What the content has set, so nothing is set twice.
    struct State {
        bool haveStroke = false, haveFill = false, haveWidth = false;
        unsigned stroke = 0, fill = 0;
        double width = 0;
        const PdfFont* font = nullptr;
        double size = 0;
    };

    void Draw(const ops::Text& t);
    void Draw(const ops::Line& l);
    void Draw(const ops::Rect& r);
    void Draw(const ops::FillRect& r);
    void Draw(const ops::Place& p);
    void DrawShaped(const ops::Text& t, const ResolvedFont& f, double baseline);
    void UseStroke(unsigned color, double width);
    void UseFill(unsigned color);
    void UseFont(const PdfFont& font, double size);
    void BeginText();
    // Puts the next text's baseline origin at (x, y).
    void MoveText(double x, double y);
    void EndText();
    void EndPath();
    PdfFont& FontOf(const ResolvedFont& f);

    PdfDocument& document_;
    std::string& out_;
    FontCache& fonts_;
    State state_;
    bool inText_ = false;
    bool inPath_ = false;
    // The text line's origin set in the open text object, in hundredths.
    bool haveLine_ = false;
    long long lineX_ = 0, lineY_ = 0;
    // The embedded font of each resolved font met, the last one first.
    std::vector<std::pair<const ResolvedFont*, PdfFont*>> embedded_;
};

}  // namespace KOLVEPreview
