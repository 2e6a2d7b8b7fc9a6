// The layout step over a table of grids and drawing areas: mode, page table,
// page count, page label, navigation buttons and the page built first.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/PrintGeneralFucntions.h"

namespace KOLVEPreview::testing {
namespace {

struct LayoutCase {
    const char* name;
    int rows, cols;
    std::vector<std::pair<int, double>> rowHeights;  // beyond the default 270 (cost 300)
    std::vector<std::pair<int, double>> colWidths;   // beyond the default 970 (cost 1000)
    int fixedRows;
    float startRow;  // 0-based, as the record keeps it
    double drawWidth, drawHeight;
    qint16 mode;
    std::vector<DataInfoRec> pages;  // sSRow, sERow, sSCol, sECol
};

// Pages of `perPage` rows from row 1 to `last`, all columns 1..lastCol.
std::vector<DataInfoRec> RowPages(int last, int perPage, int lastCol) {
    std::vector<DataInfoRec> pages;
    for (int first = 1; first <= last; first += perPage) {
        pages.push_back(
            {float(first), float(std::min(first + perPage - 1, last)), 1, float(lastCol), 0});
    }
    return pages;
}

std::vector<std::pair<int, double>> WideColumns(int from, int to) {
    std::vector<std::pair<int, double>> widths;
    for (int c = from; c <= to; ++c) {
        widths.push_back({c, 1970});  // cost 2000: two per band of W 5000 with the heading
    }
    return widths;
}

// Drawing area 8000 × 6000 unless a case says otherwise: W 5000, H 3000.
const LayoutCase kCases[] = {
    {"OnePage", 5, 3, {}, {}, 1, 0, 8000, 6000, 2, {{1, 4, 1, 2}}},
    {"OnePageFromStartRow", 5, 3, {}, {}, 1, 2, 8000, 6000, 2, {{3, 4, 1, 2}}},
    {"OnePageWithoutFixedRows", 5, 3, {}, {}, 0, 0, 8000, 6000, 2, {{0, 4, 1, 2}}},
    // Counted from StartRow, 9 rows fit; from row 0, 12 do not.
    {"StartRowMakesItFit", 12, 3, {}, {}, 1, 3, 8000, 6000, 2, {{4, 11, 1, 2}}},
    // 300 + 9 × 300 = 3000 is allowed; a tenth row would pass H.
    {"HundredRows", 100, 3, {}, {}, 1, 0, 8000, 6000, 1, RowPages(99, 9, 2)},
    {"LastRowAlone", 11, 3, {}, {}, 1, 0, 8000, 6000, 1, {{1, 9, 1, 2}, {10, 10, 1, 2}}},
    {"RowTallerThanH",
     4,
     3,
     {{2, 5000}},
     {},
     1,
     0,
     8000,
     6000,
     1,
     {{1, 1, 1, 2}, {2, 2, 1, 2}, {3, 3, 1, 2}}},
    {"ColumnBands",
     5,
     7,
     {},
     WideColumns(1, 6),
     1,
     0,
     8000,
     6000,
     3,
     {{1, 4, 1, 2}, {1, 4, 3, 4}, {1, 4, 5, 6}}},
    // Row band by row band, the column bands left to right within each.
    {"RowsAndColumns",
     28,
     5,
     {},
     WideColumns(1, 4),
     1,
     0,
     8000,
     6000,
     4,
     {{1, 9, 1, 2}, {1, 9, 3, 4}, {10, 18, 1, 2}, {10, 18, 3, 4}, {19, 27, 1, 2}, {19, 27, 3, 4}}},
    // 7000 wide: more than W, not more than the drawing width.
    {"WidthBetweenWAndDrawingWidth", 5, 7, {}, {}, 1, 0, 8000, 6000, 2, {{1, 4, 1, 6}}},
    // Only the heading row, too tall for the page: one page of headings.
    {"HeadingsOnly", 1, 3, {{0, 3500}}, {}, 1, 0, 8000, 6000, 1, {{1, 0, 1, 2}}},
    {"OneRowCutIntoOnePage", 2, 3, {{1, 4000}}, {}, 1, 0, 8000, 6000, 1, {{1, 1, 1, 2}}},
    // Drawing height 3000 or less: an estimate of 0 or less is neither one page
    // nor more, so mode 4 (each row alone, H being 0 or less), narrow or not.
    {"NoPageHeightLeft", 5, 3, {}, {}, 1, 0, 8000, 2500, 4, RowPages(4, 1, 2)},
    {"PageHeightOfZero", 5, 3, {}, {}, 1, 0, 8000, 3000, 4, RowPages(4, 1, 2)},
    // Only the heading column, wider than the sheet, and rows for three pages.
    {"HeadingColumnOnlyTooWide", 28, 1, {}, {{0, 9000}}, 1, 0, 8000, 6000, 4, RowPages(27, 9, 0)},
};

// Keeps test listings readable: a case prints as its name.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTable : public EngineTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTable, CutsThePageTable) {
    const LayoutCase& c = GetParam();
    UsePrinterWithDrawingArea(c.drawWidth, c.drawHeight);
    FakeGrid grid = FakeGrid::Filled(c.rows, c.cols);
    for (auto [row, height] : c.rowHeights) {
        grid.SetRowHeight(row, height);
    }
    for (auto [col, width] : c.colWidths) {
        grid.SetColWidth(col, width);
    }
    grid.fixedRows = c.fixedRows;
    PrintControlVariables& s = Settings();
    s.objSourceGrid = &grid;
    s.sStartRow = c.startRow;

    CalculagePrintDataSettings();

    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].text.toStdString());
    EXPECT_EQ(s.iLayoutMode, c.mode);
    ASSERT_EQ(s.iTotalPages, static_cast<qint16>(c.pages.size()));
    ASSERT_EQ(s.DataInfo.Count(), static_cast<int>(c.pages.size()));
    for (size_t i = 0; i < c.pages.size(); ++i) {
        DataInfoRec expected = c.pages[i];
        expected.iPageNo = static_cast<qint16>(i + 1);
        EXPECT_EQ(s.DataInfo(static_cast<int>(i + 1)), expected) << "page " << i + 1;
    }
    EXPECT_EQ(s.iCurrPage, 1);

    FakePreview& preview = Preview();
    const bool more = c.pages.size() > 1;
    EXPECT_FALSE(preview.move[0]);
    EXPECT_FALSE(preview.move[1]);
    EXPECT_EQ(preview.move[2], more);
    EXPECT_EQ(preview.move[3], more);
    EXPECT_EQ(preview.label, QStringLiteral("Page 1 of %1").arg(c.pages.size()));
    EXPECT_GE(preview.labelRefreshes, 1);
    ASSERT_EQ(preview.built.size(), 1u);
    DataInfoRec first = c.pages[0];
    EXPECT_EQ(preview.built[0], first);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ShorterLayoutDropsTheEarlierPages) {
    UsePrinterWithDrawingArea(8000, 6000);
    FakeGrid grid = FakeGrid::Filled(45, 3);  // 44 data rows: 5 pages
    Settings().objSourceGrid = &grid;
    CalculagePrintDataSettings();
    ASSERT_EQ(Settings().iTotalPages, 5);
    Settings().iCurrPage = 4;

    grid.SetRows(5);
    CalculagePrintDataSettings();
    EXPECT_EQ(Settings().iTotalPages, 1);
    EXPECT_EQ(Settings().DataInfo.Count(), 1);
    EXPECT_EQ(Settings().iCurrPage, 1);
}

// The height estimate reports nothing: a height it cannot read ends its sum,
// which then counts as fitting.
TEST_F(EngineTest, HeightEstimateFailureCountsAsFitting) {
    UsePrinterWithDrawingArea(8000, 6000);
    FakeGrid grid = FakeGrid::Filled(100, 3);
    grid.failHeightOfRow = 5;
    Settings().objSourceGrid = &grid;
    CalculagePrintDataSettings();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Settings().iRowPages, 1);
    EXPECT_EQ(Settings().iLayoutMode, 2);
    EXPECT_EQ(Settings().iTotalPages, 1);
    EXPECT_EQ(Settings().DataInfo(1), (DataInfoRec{1, 99, 1, 2, 1}));
}

TEST_F(EngineTest, ModeFourPagesBeyondSixteenBitsSayHowManyAreNeeded) {
    // 40000 rows of one page each, crossed with two column bands.
    UsePrinterWithDrawingArea(8000, 6000);
    FakeGrid grid = FakeGrid::Filled(2, 5);
    for (auto [col, width] : WideColumns(1, 4)) {
        grid.SetColWidth(col, width);
    }
    grid.SetRows(20001);
    for (int r = 1; r <= 20000; ++r) {
        grid.SetRowHeight(r, 2800);
    }
    Settings().objSourceGrid = &grid;
    CalculagePrintDataSettings();
    const QString said =
        QStringLiteral("the report needs 40,000 pages; at most 32,767 can be printed");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("Error: 6 - ") + said));
    const std::vector<QString> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        lines[0].contains(QStringLiteral("PrinterComponent.9007.CalculageDataInfoForPage")));
    EXPECT_TRUE(lines[0].contains(said));
    // Nothing half-cut is left to print.
    EXPECT_EQ(Settings().iTotalPages, 0);
    EXPECT_EQ(Settings().DataInfo.Count(), 0);
}

TEST_F(EngineTest, ColumnsBeyondSixteenBitsSayHowManyThereAre) {
    // Bands of two narrow columns: 32,767 data columns are 16,384 pages.
    const struct {
        int cols;
        QString said;  // empty: printed
    } cases[] = {
        {32768, {}},
        {32769, QStringLiteral("the report has 32,768 columns; at most 32,767 can be printed")},
    };
    for (const auto& c : cases) {
        messages.clear();
        Settings().Reset();
        Settings().strErrorLogFile = logPath;
        UsePrinterWithDrawingArea(8000, 6000);
        FakeGrid grid = FakeGrid::Filled(2, 2);
        grid.SetCols(c.cols);
        for (int col = 1; col < c.cols; ++col) {
            grid.SetColWidth(col, 1970);
        }
        Settings().objSourceGrid = &grid;
        CalculagePrintDataSettings();
        if (c.said.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
            EXPECT_EQ(Settings().iTotalPages, 16384);
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.cols;
        EXPECT_TRUE(messages[0].text.endsWith(c.said)) << messages[0].text.toStdString();
        EXPECT_EQ(Settings().iTotalPages, 0);
        EXPECT_EQ(Settings().DataInfo.Count(), 0);
    }
}

}  // namespace
}  // namespace KOLVEPreview::testing
