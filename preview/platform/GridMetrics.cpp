/*
 * Measures and shortens cell text by adding up remembered widths of single characters, leaving the
 * whole text to Qt once a character outside the table turns up.
 */
#include "platform/GridMetrics.h"

#include <QFontMetricsF>

namespace KOLVEPreview::grid {

namespace {
// Basic Latin to Latin Extended-B: no combining marks, no joining, one
// character a glyph.
constexpr char16_t kTableEnd = 0x250;
constexpr QChar kEllipsis(0x2026);

bool InTable(char16_t ch) {
    return ch >= 0x20 && ch < kTableEnd && ch != 0x7F && ch != 0xAD;
}
}  // namespace

bool TextWidths::Advance(char16_t ch, double& advance) {
    if (!InTable(ch))
        return false;
    if (metrics_.advances.empty())
        metrics_.advances.assign(kTableEnd, -1.0);
    double& known = metrics_.advances[ch];
    // Negative means not measured yet; 0 could be a real width.
    if (known < 0)
        known = fm_.horizontalAdvance(QChar(ch));
    advance = known;
    return true;
}

double TextWidths::Width(const QString& text) {
    double width = 0, advance = 0;
    for (QChar ch : text) {
        if (!Advance(ch.unicode(), advance))
            return fm_.horizontalAdvance(text);
        width += advance;
    }
    return width;
}

// Text made of table characters gets the ellipsis even if it would fit whole, so call this only
// for text wider than room.
QString TextWidths::Elided(const QString& text, double room) {
    const double ellipsis = fm_.horizontalAdvance(kEllipsis);
    double width = 0, advance = 0;
    qsizetype fits = 0;
    for (QChar ch : text) {
        if (!Advance(ch.unicode(), advance))
            return fm_.elidedText(text, Qt::ElideRight, room);
        // With room 100, ellipsis 20 and characters of 30, two fit (80) and the third (110) stops.
        if (width + advance + ellipsis > room)
            break;
        width += advance;
        ++fits;
    }
    if (ellipsis > room)
        return QString();
    return text.left(fits) + kEllipsis;
}

}  // namespace KOLVEPreview::grid
