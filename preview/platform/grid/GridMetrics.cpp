#include "platform/grid/GridMetrics.h"

#include <QFontMetricsF>
#include <limits>

namespace KOLVEPreview::grid {

namespace {
// Basic Latin to Latin Extended-B: no combining marks, no joining, one
// character a glyph.
constexpr char16_t kTableEnd = 0x250;
constexpr double kNotMeasured = -1, kNotInTable = -2;
constexpr QChar kEllipsis(0x2026);
// Enough for the distinct texts of many pages; beyond it starts afresh.
constexpr qsizetype kMaxShapedWidths = 4096;

// Below 0 when the character is not in the table.
double Advance(const double* table, char16_t ch, GridMetrics& metrics, const QFontMetricsF& fm) {
    if (ch >= kTableEnd)
        return kNotInTable;
    const double advance = table[ch];
    if (advance != kNotMeasured)
        return advance;
    return metrics.advances[ch] = fm.horizontalAdvance(QChar(ch));
}
}  // namespace

const double* TextWidths::Table() {
    auto& table = metrics_.advances;
    if (table.empty()) {
        table.assign(kTableEnd, kNotMeasured);
        for (char16_t ch = 0; ch < kTableEnd; ++ch)
            if (IsLineControl(ch) || ch == 0xAD)  // the soft hyphen shows only at a break
                table[ch] = kNotInTable;
    }
    return table.data();
}

double TextWidths::Ellipsis() {
    if (metrics_.ellipsis < 0)
        metrics_.ellipsis = fm_.horizontalAdvance(kEllipsis);
    return metrics_.ellipsis;
}

double TextWidths::ShapedWidth(const QString& text) {
    auto& known = metrics_.shapedWidths;
    if (const auto it = known.constFind(text); it != known.cend())
        return *it;
    if (known.size() >= kMaxShapedWidths)
        known.clear();
    const double width = fm_.horizontalAdvance(text);
    known.insert(text, width);
    return width;
}

bool TextWidths::TableWidth(QStringView text, double& width, double limit) {
    const double* table = Table();
    double sum = 0;
    for (QChar ch : text) {
        const double advance = Advance(table, ch.unicode(), metrics_, fm_);
        if (advance < 0)
            return false;
        sum += advance;
        if (sum > limit)
            break;
    }
    width = sum;
    return true;
}

double TextWidths::Width(const QString& text) {
    double width = 0;
    return TableWidth(text, width, std::numeric_limits<double>::infinity()) ? width
                                                                            : ShapedWidth(text);
}

QString TextWidths::Elided(const QString& text, double room) {
    const double ellipsis = Ellipsis();
    const double* table = Table();
    double width = 0;
    qsizetype fits = 0;
    for (QChar ch : text) {
        const double advance = Advance(table, ch.unicode(), metrics_, fm_);
        if (advance < 0)
            return fm_.elidedText(text, Qt::ElideRight, room);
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
