// Wrapping a cell's text into lines: the lines must be those of the plain
// search that measures every candidate line whole, however long the words.
#include <gtest/gtest.h>

#include "platform/draw/TextMetrics.h"
#include "platform/grid/GridMetrics.h"

using namespace KOLVEPreview;

namespace {

// The plain search: each line as long as fits, a word too wide cut at its
// longest fitting start (at least one character, never half a pair).
QStringList ReferenceWrap(grid::TextWidths& widths, const QString& text, double room) {
    QStringList lines;
    auto fits = [&](const QString& line) { return widths.Width(line) <= room; };
    auto breakWord = [&](const QString& word) {
        // Binary search on the length of the start that fits. Rounding mid up makes `low = mid`
        // advance when two lengths are left: 1 and 2 give mid 2. Length 1 is never measured, so it
        // is the answer even when one character is too wide, and the cutting loop below still
        // moves on.
        qsizetype low = 1, high = word.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (fits(word.left(mid))) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        // The cut would part a pair. It moves back one unit, or forward when only the pair's first
        // half would be left, so the pair stays whole even if it is too wide.
        if (low < word.size() && word[low].isLowSurrogate()) {
            low = low > 1 ? low - 1 : low + 1;
        }
        return low;
    };
    QString normalised = text;
    // The two-character break goes first; otherwise "\r\n" would turn into two breaks and add a
    // blank line.
    normalised.replace("\r\n", "\n").replace('\r', '\n');
    normalised.replace(QChar(0x2028), '\n').replace(QChar(0x2029), '\n');
    for (const QString& paragraph : normalised.split('\n')) {
        QString line;
        for (QString word : grid::OneLine(paragraph).split(' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + ' ' + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty()) {
                lines.append(line);
            }
            // The word now starts a line of its own. Its last piece stays open in `line`, so the
            // next word can still join it.
            while (!fits(word)) {
                const qsizetype cut = breakWord(word);
                lines.append(word.left(cut));
                word.remove(0, cut);
            }
            line = word;
        }
        // Added even when empty, so a blank paragraph keeps its line: "three\n\nfour" gives
        // "three", "", "four".
        lines.append(line);
    }
    // Blank lines at the end are dropped, but one line is left, so an empty text gives a single
    // empty line.
    while (lines.size() > 1 && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

TEST(Wrapping, CutsTheLinesOfThePlainSearch) {
    GridMetrics metrics;
    metrics.font = FontSpec{"Arial", 8, false};
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);

    QString longUrl = "http://portal/sites/";
    for (int i = 0; longUrl.size() < 5000; ++i) {
        longUrl += QString("segment%1/").arg(i);
    }
    const QString greek = QString::fromUtf8("Αλφα βήτα γάμμα ") + QString(700, QChar(0x03B1));
    const QString pairs = "ab" + QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀") + "cd";
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"words", "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda"},
        {"paragraphs and blanks", "one two\r\nthree\n\nfour  five\rsix\u2028seven\u2029\n\n"},
        {"tab and controls", "a\tb\x01 c"},
        {"a long address among words", "see " + longUrl + " and more words after it"},
        {"a long shaped word", greek},
        {"surrogate pairs", pairs},
        {"only blanks", "   "},
        {"empty", ""},
    };
    for (const double room : {1.0, 90.0, 400.0, 1410.0, 5000.0}) {
        for (const auto& c : cases) {
            const QStringList lines = widths.Wrapped(c.text, room);
            EXPECT_EQ(lines, ReferenceWrap(widths, c.text, room)) << c.what << " in " << room;
            // The count is held against the lines just compared with the plain search, so both
            // calls must agree with it.
            EXPECT_EQ(widths.WrappedCount(c.text, room), lines.size()) << c.what << " in " << room;
        }
    }
}

}  // namespace
