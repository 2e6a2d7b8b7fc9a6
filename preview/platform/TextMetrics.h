// Text measurement in twips from a font's design metrics. A font of P points
// is a font of pixel size 20·P in twips space; its QFontMetricsF gives the
// design metrics exactly (no rounding to whole screen pixels).
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <deque>

#include "platform/Picture.h"

namespace KOLVEPreview {

// One resolved font: the QFont for twips space and its metrics.
struct ResolvedFont {
    FontSpec spec;
    QFont font;
    QFontMetricsF metrics;
    double ascent;       // twips
    double lineHeight;   // twips: ascent + descent, what Print advances by
    double lineSpacing;  // twips: baseline to baseline of a text's lines
};

// The fonts resolved on this thread; resolving a font is slow and measuring
// is on the hot path of printing, so each FontSpec is resolved once.
class FontCache {
  public:
    // Raises PlatformError 91 when there is no QGuiApplication yet.
    const ResolvedFont& Get(const FontSpec& spec);
    void Clear();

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
