// One page's block of the source grid, with its heading row and column.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/PrintGeneralFucntions.h"

namespace KOLVEPreview::testing {
namespace {

// Builds the same text as FakeGrid::Filled, so an expected value names the source cell it must
// come from.
QString Cell(int r, int c) {
    return QStringLiteral("%1,%2").arg(r).arg(c);
}

class CopyGridTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        source = FakeGrid::Filled(12, 8);
        for (int r = 0; r < 12; ++r) {
            // Each row height and column width differs from its neighbours, so a copy that is off
            // by one shows up in the sizes as well as in the texts.
            source.SetRowHeight(r, 200 + r);
        }
        for (int c = 0; c < 8; ++c) {
            source.SetColWidth(c, 900 + c);
        }
        // A fraction on purpose: the copy is expected to hold 900.
        source.SetColWidth(0, 900.5);
        source.SetMergeCol(0, true);
        source.mergeCells = 2;
        source.fontName = QStringLiteral("Courier New");
        source.fontSize = 11;
        source.gridLines = 3;
        source.width = 7777;
        // The settings keep a plain pointer, so the source is a member of the fixture and lives
        // through the whole test body.
        Settings().objSourceGrid = &source;
        Settings().iFixedRows = 1;
    }
    FakeGrid source;
};

TEST_F(CopyGridTest, CopiesHeadingsAndThePageBlock) {
    FakeGrid target;
    // The arguments are first and last column, then first and last row, both ends included.
    // Columns 3 to 6 and rows 5 to 9 with one heading each make 5 columns and 6 rows, so target
    // column j is source column 2 + j and target row i is source row 4 + i.
    CopyGrid(target, 3, 6, 5, 9);

    ASSERT_EQ(target.Rows(), 6);
    ASSERT_EQ(target.Cols(), 5);
    EXPECT_EQ(target.TextMatrix(0, 0), Cell(0, 0));
    for (int j = 1; j < 5; ++j) {
        EXPECT_EQ(target.TextMatrix(0, j), Cell(0, 2 + j));
        EXPECT_EQ(target.ColWidth(j), 900 + 2 + j);
        EXPECT_EQ(target.ColAlignment(j), (2 + j) % 3);
    }
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(target.TextMatrix(i, 0), Cell(4 + i, 0));
        EXPECT_EQ(target.RowHeight(i), 200 + 4 + i);
        for (int j = 1; j < 5; ++j) {
            EXPECT_EQ(target.TextMatrix(i, j), Cell(4 + i, 2 + j)) << i << "," << j;
        }
    }
    EXPECT_EQ(target.RowHeight(0), 200);
    EXPECT_EQ(target.ColWidth(0), 900);  // a whole number, halves to even
    EXPECT_TRUE(target.MergeCol(0));
    EXPECT_EQ(target.mergeCells, 2);
    EXPECT_EQ(target.fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(target.fontSize, 11);
    EXPECT_EQ(target.gridLines, 3);
    EXPECT_EQ(target.width, 7777);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CopyGridTest, OneColumnSourceGivesOneColumn) {
    // Shrinking keeps column 0 and its texts. Columns 3 to 6 no longer exist, so the heading
    // column alone is expected, with rows 2 to 4 under the heading row.
    source.SetCols(1);
    FakeGrid target;
    CopyGrid(target, 3, 6, 2, 4);
    ASSERT_EQ(target.Cols(), 1);
    ASSERT_EQ(target.Rows(), 4);
    EXPECT_EQ(target.TextMatrix(0, 0), Cell(0, 0));
    EXPECT_EQ(target.TextMatrix(1, 0), Cell(2, 0));
    EXPECT_EQ(target.TextMatrix(3, 0), Cell(4, 0));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CopyGridTest, SecondCallLeavesNothingOfTheFirst) {
    FakeGrid target;
    // The first call fills 12 rows by 8 columns, the second only 3 by 3. Growing the target back
    // to the first size would bring to light any text the second call had left behind.
    CopyGrid(target, 1, 7, 1, 11);
    CopyGrid(target, 2, 3, 4, 5);
    ASSERT_EQ(target.Rows(), 3);
    ASSERT_EQ(target.Cols(), 3);
    target.SetRows(12);  // the grown-back area must be empty
    target.SetCols(8);
    for (int r = 3; r < 12; ++r) {
        for (int c = 0; c < 8; ++c) {
            EXPECT_TRUE(target.TextMatrix(r, c).isEmpty()) << r << "," << c;
        }
    }
    EXPECT_EQ(target.TextMatrix(2, 2), Cell(5, 3));
}

// Whatever FixedRows says, a page shows row 0 once and exactly its own rows.
TEST_F(CopyGridTest, HeadingRowOnceForAnyFixedRows) {
    // rows counts the heading too. A block from 0 to 4 gives 5 rows and not 6, because source row
    // 0 is already the heading and the block then starts at row 1; a block from 3 to 6 gives the
    // heading and 4 rows.
    struct Case {
        qint16 fixedRows;
        float sSRow, sERow;
        int rows;
        int firstSourceRow;
    };
    for (const Case& c :
         {Case{0, 0, 4, 5, 1}, Case{0, 3, 6, 5, 3}, Case{2, 1, 3, 4, 1}, Case{3, 10, 11, 3, 10}}) {
        Settings().iFixedRows = c.fixedRows;
        // The setting and the grid's own count are changed together, so the result must hold
        // whichever of the two is read.
        source.fixedRows = c.fixedRows;
        FakeGrid target;
        CopyGrid(target, 1, 2, c.sSRow, c.sERow);
        ASSERT_EQ(target.Rows(), c.rows) << c.fixedRows << " " << c.sSRow;
        EXPECT_EQ(target.TextMatrix(0, 1), Cell(0, 1));
        EXPECT_EQ(target.TextMatrix(1, 1), Cell(c.firstSourceRow, 1));
        EXPECT_EQ(target.TextMatrix(c.rows - 1, 1), Cell(static_cast<int>(c.sERow), 1));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(CopyGridTest, FailingSourceIsReportedOnceAndCopyStops) {
    // Row 7 is the third of rows 5 to 9, so the copy fails midway: target rows 1 and 2 already
    // hold source rows 5 and 6, and row 3 stays empty.
    source.failOnRow = 7;
    FakeGrid target;
    CopyGrid(target, 1, 2, 5, 9);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Unable to \r\nError: 9 - Subscript out of range"));
    const std::vector<QString> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The section from index 1 leaves out the field before the first tab, so that field is not
    // checked here.
    EXPECT_EQ(lines[0].section('\t', 1), QStringLiteral("PrinterComponent.9007.CopyGrid\t9\t"
                                                        "Subscript out of range"));
    // What was copied before the failure stays.
    EXPECT_EQ(target.TextMatrix(2, 1), Cell(6, 1));
    EXPECT_TRUE(target.TextMatrix(3, 1).isEmpty());
}

}  // namespace
}  // namespace KOLVEPreview::testing
