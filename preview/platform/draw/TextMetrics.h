// Text measurement in twips from a font's design metrics. A font of P points
// is a font of pixel size 20·P in twips space; its QFontMetricsF gives the
// design metrics exactly (no rounding to whole screen pixels).
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>
#include <deque>

#include "platform/draw/Picture.h"

namespace KOLVEPreview {

// One resolved font: the QFont for twips space and its metrics.
//
// Text of plain Latin letters and the common punctuation (Latin-1, Latin
// Extended-A and -B, the rest of windows-1252 such as the ellipsis, dashes
// and curly quotes), where the font has every glyph, is laid out here, glyph
// by glyph from the design advances, and drawn as glyph runs: shaping each
// text through Qt costs more than the rest of printing together. Measuring
// and drawing take the same path, so a text is as wide on paper as measured.
// Other text (other scripts, combining marks, tabs, characters the font
// lacks) goes through Qt's shaping for both.
struct ResolvedFont {
    FontSpec spec;
    QFont font;
    QFontMetricsF metrics;
    double ascent;       // twips
    double lineHeight;   // twips: ascent + descent, what Print advances by
    double lineSpacing;  // twips: baseline to baseline of a text's lines
    QRawFont raw;
    // By SimpleSlot: the glyph (0: not laid out here) and its advance.
    static constexpr int kSimpleSlots = 0x250 + 19;
    std::array<quint32, kSimpleSlots> glyph{};
    std::array<double, kSimpleSlots> advance{};

    // Width of a line of text, false when it needs shaping.
    bool SimpleWidth(QStringView line, double& width) const;
    // Appends the line's glyphs, its baseline starting at `origin`; false
    // (and nothing appended) when it needs shaping.
    bool AppendGlyphs(QStringView line, QPointF origin, QList<quint32>& glyphs,
                      QList<QPointF>& positions) const;
    // Width of one line of text, whichever way it goes.
    double LineWidth(QStringView line) const;

    // The character's place in `glyph` and `advance`, -1 for none.
    static int SimpleSlot(char16_t c);
};

// The fonts resolved on this thread; resolving a font is slow and measuring
// is on the hot path of printing, so each FontSpec is resolved once.
class FontCache {
  public:
    // Raises PlatformError 91 when there is no QGuiApplication yet.
    const ResolvedFont& Get(const FontSpec& spec);
    void Clear();
    // Fonts are Qt objects: they go before the application object.
    void ReleaseQtObjects() { Clear(); }

  private:
    std::deque<ResolvedFont> fonts_;  // references stay valid as it grows
    std::size_t last_ = 0;
};

// This thread's cache.
FontCache& ThreadFontCache();

// The QFont of a FontSpec in twips space (pixel size 20·P, no hinting).
QFont MakeTwipsFont(const FontSpec& spec);

// Width of the widest line; height of all lines (one line: ascent + descent).
// An empty text is one empty line: width 0, the line's height.
double TextWidth(const FontSpec& font, const QString& text);
double TextHeight(const FontSpec& font, const QString& text);

}  // namespace KOLVEPreview
