// How a grid keeps its texts: one entry per distinct text, shared by the
// cells that show it, and a row's own number held as no text at all.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <variant>

#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridTexts.h"

using namespace KOLVEPreview;
using grid::GridTexts;

namespace {

// Random adds and releases against a plain count of each text: equal texts
// share one id, every held id gives its text back, and entries let go (with
// the probe runs they sat in) do not hide the others.
TEST(GridTexts, AgreesWithAPlainCountThroughAddsAndReleases) {
    GridTexts table;
    std::mt19937 random(7);
    std::map<QString, std::pair<GridTexts::Id, int>> held;  // text: its id and uses
    for (int step = 0; step < 200'000; ++step) {
        const QString text = QString::number(random() % 3000);
        auto it = held.find(text);
        if (random() % 3 != 0 || it == held.end()) {
            const GridTexts::Id id = table.Add(text);
            ASSERT_NE(id, GridTexts::kEmpty);
            if (it == held.end()) {
                held[text] = {id, 1};
            } else {
                ASSERT_EQ(id, it->second.first) << text.toStdString();
                ++it->second.second;
            }
        } else {
            table.Release(it->second.first);
            if (--it->second.second == 0) {
                held.erase(it);
            }
        }
    }
    for (const auto& [text, entry] : held) {
        ASSERT_EQ(table.At(entry.first), text);
        ASSERT_EQ(table.Add(text), entry.first);
    }
    EXPECT_EQ(table.Add(QString()), GridTexts::kEmpty);

    GridTexts copy = table;
    table.Clear();
    EXPECT_NE(table.Add("0"), GridTexts::kEmpty);
    for (const auto& [text, entry] : held) {
        ASSERT_EQ(copy.At(entry.first), text);  // a copy keeps its own
    }
}

TEST(GridTexts, AnEntryLetGoIsReusedAndEqualTextsOfOtherStringsShareIt) {
    GridTexts table;
    const GridTexts::Id first = table.Add("first");
    table.Release(first);
    const GridTexts::Id second = table.Add(QString("sec") + "ond");
    EXPECT_EQ(second, first);
    EXPECT_EQ(table.Add(QString("second").left(6)), second);  // another string, the same text
    EXPECT_EQ(table.IdLimit(), 2u);
}

// Texts that read as numbers keep exactly what was set, wherever they are
// and however the grid is reshaped after.
TEST(FlexGridTexts, NumberTextsReadBackAsSetThroughReshaping) {
    struct Case {
        int row;
        const char* text;
    };
    const Case cases[] = {{1, "1"},   {2, "02"}, {3, "4"},          {4, "+4"}, {5, "5 "},
                          {6, "6.0"}, {0, "0"},  {7, "2147483655"}, {8, "٨"},  {9, "9"}};
    FlexGrid grid(10, 3);
    for (const Case& c : cases) {
        grid.SetTextMatrix(c.row, 1, c.text);
    }
    grid.SetCols(5);
    grid.SetRows(300);  // into a second block
    grid.SetTextMatrix(299, 4, "299");
    grid.SetCols(2);
    grid.SetRows(10);
    for (const Case& c : cases) {
        EXPECT_EQ(grid.TextMatrix(c.row, 1), c.text) << c.row;
    }
    grid.SetRows(300);
    EXPECT_EQ(grid.TextMatrix(299, 1), "");

    grid.SetTextMatrix(9, 1, "");
    EXPECT_EQ(grid.TextMatrix(9, 1), "");
    grid.SetTextMatrix(1, 1, "one");
    EXPECT_EQ(grid.TextMatrix(1, 1), "one");
}

std::vector<QString> PictureTexts(const FlexGrid& grid) {
    std::vector<QString> texts;
    const Picture picture = grid.GetPicture();
    for (const DrawOp& op : picture.Operations()) {
        if (const auto* text = std::get_if<ops::Text>(&op)) {
            texts.push_back(text->text);
        }
    }
    return texts;
}

// A merged column joins equal texts however each was set: "2" in row 1 and
// row 2's own number "2" are one cell; row numbers never join each other.
TEST(FlexGridTexts, MergingComparesTextsNotHowTheyAreHeld) {
    FlexGrid grid(5, 2);
    grid.SetMergeCells(kMergeFree);
    grid.SetMergeCol(0, true);
    grid.SetMergeCol(1, true);
    const char* col0[] = {"", "2", "2", "3", "4"};  // rows 2 to 4 hold their own numbers
    for (int r = 1; r < 5; ++r) {
        grid.SetTextMatrix(r, 0, col0[r]);
        grid.SetTextMatrix(r, 1, "same");
    }
    EXPECT_EQ(PictureTexts(grid), (std::vector<QString>{"2", "3", "4", "same"}));

    FlexGrid copy = grid;
    copy.Clear();
    EXPECT_TRUE(PictureTexts(copy).empty());
    EXPECT_EQ(grid.TextMatrix(4, 0), "4");
}

}  // namespace
