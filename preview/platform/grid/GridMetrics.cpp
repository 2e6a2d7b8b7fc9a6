#include "platform/grid/GridMetrics.h"

#include <QFontMetricsF>
#include <algorithm>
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
// The first start of a shaped text measured against a line's room.
constexpr qsizetype kShapedProbe = 64;

// Below 0 when the character is not in the table.
double Advance(const double* table, char16_t ch, GridMetrics& metrics, const QFontMetricsF& fm) {
    if (ch >= kTableEnd) {
        return kNotInTable;
    }
    const double advance = table[ch];
    if (advance != kNotMeasured) {
        return advance;
    }
    return metrics.advances[ch] = fm.horizontalAdvance(QChar(ch));
}
}  // namespace

const double* TextWidths::Table() {
    auto& table = metrics_.advances;
    if (table.empty()) {
        table.assign(kTableEnd, kNotMeasured);
        for (char16_t ch = 0; ch < kTableEnd; ++ch) {
            if (IsLineControl(ch) || ch == 0xAD) {  // the soft hyphen shows only at a break
                table[ch] = kNotInTable;
            }
        }
    }
    return table.data();
}

double TextWidths::Ellipsis() {
    if (metrics_.ellipsis < 0) {
        metrics_.ellipsis = fm_.horizontalAdvance(kEllipsis);
    }
    return metrics_.ellipsis;
}

double TextWidths::ShapedWidth(const QString& text) {
    auto& known = metrics_.shapedWidths;
    if (const auto it = known.constFind(text); it != known.cend()) {
        return *it;
    }
    if (known.size() >= kMaxShapedWidths) {
        known.clear();
    }
    const double width = fm_.horizontalAdvance(text);
    known.insert(text, width);
    return width;
}

bool TextWidths::TableWidth(QStringView text, double& width, double limit) {
    const double* table = Table();
    double sum = 0;
    for (QChar ch : text) {
        const double advance = Advance(table, ch.unicode(), metrics_, fm_);
        if (advance < 0) {
            return false;
        }
        sum += advance;
        if (sum > limit) {
            break;
        }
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
        if (advance < 0) {
            return fm_.elidedText(text, Qt::ElideRight, room);
        }
        if (width + advance + ellipsis > room) {
            break;
        }
        width += advance;
        ++fits;
    }
    if (ellipsis > room) {
        return QString();
    }
    return text.left(fits) + kEllipsis;
}

bool TextWidths::FitsOneLine(const QString& text, double room) {
    double width = 0;
    if (TableWidth(text, width, room)) {
        return width <= room;
    }
    for (QChar ch : text) {
        if (IsLineControl(ch.unicode()) && ch != u'\t') {
            return false;
        }
    }
    return Width(OneLine(text)) <= room;
}

template <class Take>
void TextWidths::WrapLines(const QString& text, double room, Take&& take) {
    // Whether the text shows whole in the room. Summing stops once past the
    // room, and a shaped text is measured by ever longer starts, so a long
    // word costs about the line it makes, never its whole length.
    auto fits = [&](QStringView line) {
        double width = 0;
        if (TableWidth(line, width, room)) {
            return width <= room;
        }
        for (qsizetype probe = kShapedProbe; probe < line.size(); probe *= 2) {
            if (ShapedWidth(line.left(probe).toString()) > room) {
                return false;
            }
        }
        return ShapedWidth(line.toString()) <= room;
    };
    // The longest start of a word that does not fit whole, at least one
    // character (and never half a surrogate pair): found by doubling, then
    // halving, so each cut measures about one line's length.
    auto breakWord = [&](QStringView word) {
        qsizetype low = 1, high = 2;
        while (high < word.size() && fits(word.left(high))) {
            low = high;
            high *= 2;
        }
        high = std::min(high, word.size()) - 1;
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (fits(word.left(mid))) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        if (low < word.size() && word[low].isLowSurrogate()) {
            low = low > 1 ? low - 1 : low + 1;
        }
        return low;
    };
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r' && text[end] != QChar(0x2028) &&
               text[end] != QChar(0x2029)) {
            ++end;
        }
        const QString paragraph = OneLine(text.sliced(start, end - start));
        QString line;
        for (QStringView word : QStringView(paragraph).split(u' ', Qt::SkipEmptyParts)) {
            if (line.isEmpty()) {
                if (fits(word)) {
                    line = word.toString();
                    continue;
                }
            } else {
                QString joined = line;
                joined.append(u' ').append(word);
                if (fits(joined)) {
                    line = std::move(joined);
                    continue;
                }
                take(std::move(line));
            }
            while (!fits(word)) {
                const qsizetype cut = breakWord(word);
                take(word.left(cut).toString());
                word = word.mid(cut);
            }
            line = word.toString();
        }
        take(std::move(line));
        if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
}

QStringList TextWidths::Wrapped(const QString& text, double room) {
    QStringList lines;
    WrapLines(text, room, [&](QString&& line) { lines.append(std::move(line)); });
    while (lines.size() > 1 && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

qsizetype TextWidths::WrappedCount(const QString& text, double room) {
    qsizetype lines = 0, blankAtEnd = 0;
    WrapLines(text, room, [&](QString&& line) {
        ++lines;
        blankAtEnd = line.isEmpty() ? blankAtEnd + 1 : 0;
    });
    return std::max<qsizetype>(1, lines - blankAtEnd);
}

}  // namespace KOLVEPreview::grid
