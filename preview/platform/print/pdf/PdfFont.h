// One font embedded in a PDF: the glyphs a document uses, each with the text
// it stands for, written at the end as a subset of the font file (glyph
// numbers kept, so page text names glyphs directly), its widths and a map
// back to Unicode so the text can be extracted.
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace KOLVEPreview {

class PdfObjectWriter;

class PdfFont {
  public:
    // `index` numbers the document's fonts from 0; `object` is the font's
    // reserved object number.
    PdfFont(const QRawFont& raw, int index, int object);

    int Object() const { return object_; }
    // The font's name in the page resources, "/F1" and so on.
    const std::string& ResourceName() const { return resource_; }

    // Records that a glyph is drawn, standing for `text` (0: for no text
    // of its own, as a glyph of a shaped cluster).
    void Use(quint32 glyph, char32_t text) {
        if (glyph >= used_.size()) {
            used_.resize(glyph + 1, kUnused);
        }
        if (used_[glyph] == kUnused || used_[glyph] == kNoText) {
            used_[glyph] = text ? text : kNoText;
        }
    }
    // Advance of a glyph in thousandths of the font size.
    double Width(quint32 glyph) const;

    // An OpenType font with PostScript outlines, embedded as such (PDF 1.6).
    bool PostScriptOutlines() const;

    // Writes the font's objects; the reason when the font cannot be embedded.
    std::optional<QString> Write(PdfObjectWriter& out) const;

  private:
    static constexpr char32_t kUnused = 0xFFFFFFFF;
    static constexpr char32_t kNoText = 0xFFFFFFFE;

    std::optional<QByteArray> Subset(bool& cff) const;
    std::string Widths() const;
    std::string ToUnicode() const;

    QRawFont raw_;
    int index_;
    int object_;
    std::string resource_;
    std::vector<char32_t> used_;
};

}  // namespace KOLVEPreview
