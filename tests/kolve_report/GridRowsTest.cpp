// Rows put into the grid as a reader hands them over: the grid grows ahead
// of them and ends at the report's own size, every text where the rows had it.
#include <gtest/gtest.h>

#include "ReportGrid.h"

namespace {

using KOLVEPreview::VSFlexGrid;
using KolveReport::GridRows;

QString CellText(int row, int col) {
    return QStringLiteral("r%1c%2").arg(row).arg(col);
}

// `widths[i]`: the cells of data row i + 1.
void Fill(VSFlexGrid& grid, const QStringList& headings, const std::vector<int>& widths) {
    GridRows rows(grid);
    rows.Headings(headings);
    for (size_t i = 0; i < widths.size(); ++i) {
        QStringList row;
        for (int c = 0; c < widths[i]; ++c) {
            row.append(CellText(static_cast<int>(i) + 1, c));
        }
        rows.Row(row);
    }
    rows.Finish();
    EXPECT_EQ(rows.DataRows(), static_cast<qsizetype>(widths.size()));
}

TEST(GridRows, EndsAtTheReportsSizeWithEveryTextInPlace) {
    struct Case {
        const char* name;
        std::vector<int> widths;
        int cols;  // data columns: the widest row or the headings
    };
    std::vector<int> ragged(600, 2);
    ragged[299] = 5;  // row 300
    ragged[449] = 1;
    std::vector<int> widening;  // each row one cell wider than the last
    for (int w = 1; w <= 120; ++w) {
        widening.push_back(w);
    }
    const Case cases[] = {
        {"no data rows", {}, 2},
        {"ragged rows", ragged, 5},
        {"every row wider", widening, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VSFlexGrid grid;
        Fill(grid, {"A", "B"}, c.widths);
        ASSERT_EQ(grid.Rows(), static_cast<int>(c.widths.size()) + 1);
        ASSERT_EQ(grid.Cols(), c.cols + 1);
        EXPECT_EQ(grid.FixedRows(), 1);
        EXPECT_EQ(grid.FixedCols(), 1);
        EXPECT_EQ(grid.TextMatrix(0, 0), "#");
        EXPECT_EQ(grid.TextMatrix(0, 2), "B");
        for (int r = 1; r < grid.Rows(); ++r) {
            EXPECT_EQ(grid.TextMatrix(r, 0), QString::number(r));
            for (int col = 0; col < c.cols; ++col) {
                const bool has = col < c.widths[static_cast<size_t>(r - 1)];
                ASSERT_EQ(grid.TextMatrix(r, col + 1), has ? CellText(r, col) : QString())
                    << r << "," << col;
            }
        }
    }
}

}  // namespace
