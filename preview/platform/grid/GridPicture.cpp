// The grid's picture: headings shaded, grid lines, each cell's text aligned
// and cut to its cell, merged cells drawn as one.

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/draw/TextMetrics.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridMetrics.h"
#include "platform/grid/GridNumbers.h"

namespace KOLVEPreview {

namespace {

using grid::kPadX;
using grid::kPadY;
using grid::OneLine;

constexpr unsigned kHeadingFill = 0xE0E0E0;
constexpr unsigned kLineColor = 0x808080;
constexpr double kLineWidth = 15;

// Lines lie inside the picture: the outer ones move in by half a pen.
double Inside(double at, double total) {
    // Half a pen is 7.5 twips. In a picture 3000 wide, a line at 0 moves to 7.5, one at 3000 moves
    // to 2992.5, and one at 1200 stays where it is.
    const double half = kLineWidth / 2;
    // Below one pen's width the low bound would exceed the high one, which std::clamp does not
    // allow, so the line goes in the middle.
    if (total < kLineWidth) {
        return total / 2;
    }
    return std::clamp(at, half, total - half);
}

}  // namespace

// Gives one flag per row: set when the cell continues the one above it, so a merged cell is an
// unflagged row followed by flagged ones. Row 0 is never flagged. `leftColumn` holds the flags of
// the column to the left, or is null when that column does not merge.
std::vector<char> FlexGrid::MergedWithAbove(int col, const std::vector<char>* leftColumn) const {
    std::vector<char> merged(static_cast<size_t>(rows_), 0);
    const bool restrictColumns =
        mergeCells_ == kMergeRestrictColumns || mergeCells_ == kMergeRestrictAll;
    QString number, numberAbove;
    for (int r = 1; r < rows_; ++r) {
        if ((r < fixedRows_) != (r - 1 < fixedRows_)) {
            continue;  // headings never merge with data
        }
        if (mergeCells_ == kMergeFixedOnly && r >= fixedRows_ && col >= fixedCols_) {
            continue;
        }
        // Under restriction a cell merges only where its left neighbour does. With A, A, B in
        // column 0 and x, x, x in column 1, both columns get the flags 0, 1, 0, so the third x
        // stays apart. A null `leftColumn` stops every merge here, except in column 0.
        if (restrictColumns && col > 0 && !(leftColumn && (*leftColumn)[r])) {
            continue;
        }
        // One id is one text; a row's number is no other row's.
        const TextId id = CellId(r, col), above = CellId(r - 1, col);
        // Two empty cells stay two cells.
        if (id == grid::GridTexts::kEmpty || above == grid::GridTexts::kEmpty) {
            continue;
        }
        // Equal texts from separate strings have different ids, so when the ids differ the
        // characters decide.
        merged[static_cast<size_t>(r)] =
            id == above ? id != kRowNumber : Cell(r, col, number) == Cell(r - 1, col, numberAbove);
    }
    return merged;
}

Picture FlexGrid::GetPicture() const {
    GridMetrics& metrics = Metrics();

    // Cell edges, one more than there are cells: widths of 1000 and 500 give 0, 1000, 1500. Cell c
    // spans xs[c] to xs[c + 1].
    std::vector<double> xs(static_cast<size_t>(cols_) + 1, 0.0);
    std::vector<double> ys(static_cast<size_t>(rows_) + 1, 0.0);
    for (int c = 0; c < cols_; ++c) {
        xs[c + 1] = xs[c] + ColWidth(c);
    }
    for (int r = 0; r < rows_; ++r) {
        ys[r + 1] = ys[r] + RowHeight(r);
    }
    const double width = xs.back(), height = ys.back();

    // Vertical merges, column by column (a restricted column looks left).
    std::vector<std::vector<char>> merges;
    const bool texts = HasTexts();
    const bool merging = mergeCells_ != kMergeNever && texts;
    if (merging) {
        merges.resize(static_cast<size_t>(cols_));
        for (int c = 0; c < cols_; ++c) {
            if (mergeCols_[c]) {
                // Needs the flags of column c - 1 finished, hence the order from left to right. A
                // column that does not merge leaves its vector empty and is passed on as null.
                merges[c] =
                    MergedWithAbove(c, c > 0 && !merges[c - 1].empty() ? &merges[c - 1] : nullptr);
            }
        }
    }
    auto mergedAt = [&](int r, int c) { return merging && !merges[c].empty() && merges[c][r]; };

    std::vector<DrawOp> ops;
    // One line per row and column, plus 4 for the two closing lines and the two heading fills,
    // plus a text per cell. This is an estimate only: merged cells split lines and wrapped texts
    // add operations.
    ops.reserve(static_cast<size_t>(rows_ + cols_) + 4 +
                (texts ? static_cast<size_t>(rows_) * cols_ : 0));

    // Headings: the fixed rows across, then the fixed columns below them.
    const double fixedBottom = ys[fixedRows_], fixedRight = xs[fixedCols_];
    if (fixedBottom > 0 && width > 0) {
        ops.push_back(ops::FillRect{0, 0, width, fixedBottom, kHeadingFill});
    }
    if (fixedRight > 0 && height > fixedBottom) {
        ops.push_back(ops::FillRect{0, fixedBottom, fixedRight, height, kHeadingFill});
    }

    if (gridLines_ != kGridNone && width > 0 && height > 0) {
        for (int r = 0; r <= rows_; ++r) {
            const double y = Inside(ys[r], height);
            // A merged cell has no line across it.
            int c = 0;
            // Skips merged columns, then draws the next unmerged run as one line. With four
            // columns and only column 1 merged here, the lines run from xs[0] to xs[1] and from
            // xs[2] to xs[4]. The picture's top and bottom edges are drawn whole; asking mergedAt
            // for row rows_ would read past the flags.
            while (c < cols_) {
                while (c < cols_ && r > 0 && r < rows_ && mergedAt(r, c)) {
                    ++c;
                }
                const int start = c;
                while (c < cols_ && !(r > 0 && r < rows_ && mergedAt(r, c))) {
                    ++c;
                }
                if (c > start) {
                    ops.push_back(ops::Line{xs[start], y, xs[c], y, kLineColor, kLineWidth});
                }
            }
        }
        // Cells merge only downwards, so these lines are never broken.
        for (int c = 0; c <= cols_; ++c) {
            const double x = Inside(xs[c], width);
            ops.push_back(ops::Line{x, 0, x, height, kLineColor, kLineWidth});
        }
    }

    if (texts) {
        grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
        grid::NumberTest isNumber;
        QString number;
        const double lineHeight = metrics.lineHeight;
        for (int c = 0; c < cols_; ++c) {
            const double x0 = xs[c], x1 = xs[c + 1];
            // A column 1000 wide leaves 910 for text; one of 90 or less shows none.
            const double room = x1 - x0 - 2 * kPadX;
            if (room <= 0) {
                continue;
            }
            const int alignment = colAlignments_[c];
            for (int r = 0; r < rows_;) {
                int last = r;
                // Takes in the flagged rows below, so the top row's text is placed in the whole
                // merged height.
                while (last + 1 < rows_ && mergedAt(last + 1, c)) {
                    ++last;
                }
                const double y0 = ys[r], y1 = ys[last + 1];
                const QString& raw = Cell(r, c, number);
                // Moves on before the checks below, so that each `continue` goes to the next cell
                // instead of repeating this one. `raw` is already taken from the top row.
                r = last + 1;
                if (raw.isEmpty() || y1 - y0 < lineHeight / 2) {
                    continue;
                }
                int horizontal, vertical;  // 0 left/top, 1 centre, 2 right/bottom
                if (alignment == kAlignGeneral) {
                    horizontal = isNumber(raw) ? 2 : 0;
                    vertical = 1;
                } else {
                    // The codes go by threes: 7 gives 7 / 3 = 2, right, and 7 % 3 = 1, centre.
                    horizontal = alignment / 3;
                    vertical = alignment % 3;
                }
                // A row of several lines shows a longer text wrapped.
                const auto lineRoom = static_cast<int>((y1 - y0 - 2 * kPadY) / lineHeight);
                if (lineRoom > 1 && !widths.FitsOneLine(raw, room)) {
                    QStringList lines = widths.Wrapped(raw, room);
                    if (lines.size() > lineRoom) {
                        // What does not fit ends the last line, cut.
                        lines[lineRoom - 1] =
                            widths.Elided(lines.mid(lineRoom - 1).join(u' '), room);
                        lines.resize(lineRoom);
                    }
                    // The lines are placed as one block: three of 240 centred in a cell of 800
                    // start 40 below its top.
                    const double block = static_cast<double>(lines.size()) * lineHeight;
                    double y = vertical == 0   ? y0 + kPadY
                               : vertical == 1 ? y0 + (y1 - y0 - block) / 2
                                               : y1 - kPadY - block;
                    for (QString& line : lines) {
                        const double w = widths.Width(line);
                        const double x = horizontal == 0   ? x0 + kPadX
                                         : horizontal == 1 ? x0 + (x1 - x0 - w) / 2
                                                           : x1 - kPadX - w;
                        // A blank line draws nothing but still takes its height.
                        if (!line.isEmpty()) {
                            ops.push_back(ops::Text{x, y, std::move(line), metrics.font, 0});
                        }
                        y += lineHeight;
                    }
                    continue;
                }
                QString text = raw;
                double textWidth = 0;
                // Summing may stop early, but then the sum already exceeds `room`, which is all
                // the test below needs. Control characters are outside the table, so only a
                // refused text has to go through OneLine.
                if (!widths.TableWidth(raw, textWidth, room)) {
                    text = OneLine(raw);
                    textWidth = widths.Width(text);
                }
                if (textWidth > room) {
                    text = widths.Elided(text, room);
                    // Not even the ellipsis fits, so the cell stays blank.
                    if (text.isEmpty()) {
                        continue;
                    }
                    // A cut text on the left needs no width.
                    textWidth = horizontal == 0 ? 0 : widths.Width(text);
                }
                // On the right, a text 300 wide in a cell ending at 1000 starts at 1000 - 45 - 300
                // = 655.
                const double x = horizontal == 0   ? x0 + kPadX
                                 : horizontal == 1 ? x0 + (x1 - x0 - textWidth) / 2
                                                   : x1 - kPadX - textWidth;
                // In a row lower than the line, centring gives a start above the cell: a line of
                // 240 in a row of 200 starts at y0 - 20 and overhangs both edges equally.
                const double y = vertical == 0   ? y0 + kPadY
                                 : vertical == 1 ? y0 + (y1 - y0 - lineHeight) / 2
                                                 : y1 - kPadY - lineHeight;
                ops.push_back(ops::Text{x, y, std::move(text), metrics.font, 0});
            }
        }
    }
    return Picture(width, height, std::move(ops));
}

}  // namespace KOLVEPreview
