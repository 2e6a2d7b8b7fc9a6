/*
 * Builds a PDF page by page: Open starts the file and reserves the shared objects, BeginPage fills
 * content_ with the page's coordinate matrix, and EndPage sends the finished content and the page
 * dictionary through out_. Fonts gather in fonts_ while pages are drawn and are written in Finish,
 * once their glyph sets are complete. Pages point to the page tree and the font resources by
 * reserved number, so those objects can follow them in the file.
 */
#include "platform/print/pdf/PdfDocument.h"

#include <QDateTime>

#include "platform/print/pdf/PdfContent.h"

namespace KOLVEPreview {

namespace {

std::string Ref(int n) {
    return std::to_string(n) + " 0 R";
}

// A text string of the document's information: UTF-16 with its byte order mark.
std::string TextString(const QString& s) {
    // Each UTF-16 unit becomes four hex digits, so "Ab" gives <FEFF00410062> and no character
    // needs escaping.
    std::string r = "<FEFF";
    char hex[8];
    for (QChar c : s) {
        std::snprintf(hex, sizeof hex, "%04X", unsigned(c.unicode()));
        r += hex;
    }
    return r + ">";
}

}  // namespace

std::optional<QString> PdfDocument::Open(const QString& path, const Info& info) {
    info_ = info;
    if (std::optional<QString> failed = out_.Open(path)) {
        return failed;
    }
    catalog_ = out_.Reserve();
    pages_ = out_.Reserve();
    resources_ = out_.Reserve();
    infoObject_ = out_.Reserve();
    content_.reserve(1 << 16);
    return std::nullopt;
}

void PdfDocument::BeginPage(double widthPt, double heightPt, double originX, double originY) {
    EndPage();
    pageOpen_ = true;
    pageWidth_ = widthPt;
    pageHeight_ = heightPt;
    // The matrix is written with two decimals, which is enough for 0.05. With a height of 842 and
    // originY of 720, y = 0 lands 842 - 36 = 806 points above the bottom edge.
    content_.clear();
    // Twips from the origin, y down, onto points from the bottom left.
    pdfcontent::Append(content_, {0.05, 0, 0, -0.05, originX * 0.05, heightPt - originY * 0.05});
    content_ += "cm\n";
}

void PdfDocument::EndPage() {
    if (!pageOpen_) {
        return;
    }
    pageOpen_ = false;
    const int contents = out_.Reserve();
    const int page = out_.Reserve();
    out_.Stream(contents, "", content_);
    std::string box;
    pdfcontent::Append(box, {0, 0, pageWidth_, pageHeight_});
    out_.Object(page, "<</Type/Page/Parent " + Ref(pages_) + "/MediaBox[" + box + "]/Resources " +
                          Ref(resources_) + "/Contents " + Ref(contents) + ">>");
    kids_.push_back(page);
    content_.clear();
}

PdfFont& PdfDocument::FontFor(const QRawFont& raw) {
    // The NUL separators keep neighbouring fields from running together. The size is left out of
    // the key, so one embedded font serves a face at different sizes.
    const QString face = raw.familyName() + QChar(0) + raw.styleName() + QChar(0) +
                         QString::number(raw.weight()) + QChar(0) +
                         QString::number(int(raw.style()));
    if (PdfFont* known = fontsByFace_.value(face)) {
        return *known;
    }
    PdfFont& font = fonts_.emplace_back(raw, static_cast<int>(fonts_.size()), out_.Reserve());
    fontsByFace_.insert(face, &font);
    return font;
}

std::optional<QString> PdfDocument::Finish() {
    EndPage();
    std::optional<QString> failed;
    std::string fonts;
    bool openType = false;
    for (const PdfFont& font : fonts_) {
        openType = openType || font.PostScriptOutlines();
        // A font that fails does not stop the loop: the rest is still written and the file closed,
        // and the first font failure is reported ahead of a closing error.
        if (std::optional<QString> f = font.Write(out_); f && !failed) {
            failed = f;
        }
        fonts += font.ResourceName() + " " + Ref(font.Object());
    }
    out_.Object(resources_, "<</Font<<" + fonts + ">>>>");
    std::string kids;
    for (int k : kids_) {
        kids += Ref(k) + " ";
    }
    out_.Object(pages_,
                "<</Type/Pages/Count " + std::to_string(kids_.size()) + "/Kids[" + kids + "]>>");
    // The header said 1.4, written before the fonts were known.
    out_.Object(catalog_,
                "<</Type/Catalog/Pages " + Ref(pages_) + (openType ? "/Version/1.6" : "") + ">>");
    const QString now = QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss");
    out_.Object(infoObject_, "<</Title" + TextString(info_.title) + "/Creator" +
                                 TextString(info_.creator) + "/Producer" +
                                 TextString(info_.creator) +
                                 "/CreationDate(D:" + now.toStdString() + "Z)>>");
    std::optional<QString> closed = out_.Finish(catalog_, infoObject_);
    return failed ? failed : closed;
}

}  // namespace KOLVEPreview
