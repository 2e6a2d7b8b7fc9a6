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

// Random adds and releases of a set of strings against a plain count: one
// string is one id, every held id gives its text back, and entries let go
// (with the probe runs they sat in) do not hide the others.
TEST(GridTexts, AgreesWithAPlainCountThroughAddsAndReleases) {
    std::vector<QString> strings;
    for (int i = 0; i < 3000; ++i) {
        strings.push_back(QString::number(i));
    }
    GridTexts table;
    std::mt19937 random(7);
    std::map<size_t, std::pair<GridTexts::Id, int>> held;  // string: its id and uses
    for (int step = 0; step < 200'000; ++step) {
        const size_t s = random() % strings.size();
        auto it = held.find(s);
        if (random() % 3 != 0 || it == held.end()) {
            const GridTexts::Id id = table.Add(strings[s]);
            ASSERT_NE(id, GridTexts::kEmpty);
            if (it == held.end()) {
                held[s] = {id, 1};
            } else {
                ASSERT_EQ(id, it->second.first) << s;
                ++it->second.second;
            }
        } else {
            table.Release(it->second.first);
            if (--it->second.second == 0) {
                held.erase(it);
            }
        }
    }
    for (const auto& [s, entry] : held) {
        ASSERT_EQ(table.At(entry.first), strings[s]);
        ASSERT_EQ(table.Add(strings[s]), entry.first);
    }
    EXPECT_EQ(table.Add(QString()), GridTexts::kEmpty);

    GridTexts copy = table;
    table.Clear();
    EXPECT_NE(table.Add(strings[0]), GridTexts::kEmpty);
    for (const auto& [s, entry] : held) {
        ASSERT_EQ(copy.At(entry.first), strings[s]);  // a copy keeps its own
    }
}

TEST(GridTexts, AnEntryLetGoIsReusedAndAnotherStringIsAnotherEntry) {
    GridTexts table;
    const QString first = "first";
    const GridTexts::Id id = table.Add(first);
    table.Release(id);
    const QString second = QString("sec") + "ond";
    EXPECT_EQ(table.Add(second), id);
    EXPECT_EQ(table.Add(QString(second)), id);  // a copy shares the string
    const QString equal = QString("sec") + "ond";
    EXPECT_NE(table.Add(equal), id);
    EXPECT_EQ(table.At(table.Add(equal)), "second");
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
// row 2's own number "2" are one cell, as are equal texts of separate
// strings; row numbers never join each other.
TEST(FlexGridTexts, MergingComparesTextsNotHowTheyAreHeld) {
    FlexGrid grid(5, 2);
    grid.SetMergeCells(kMergeFree);
    grid.SetMergeCol(0, true);
    grid.SetMergeCol(1, true);
    const char* col0[] = {"", "2", "2", "3", "4"};  // rows 2 to 4 hold their own numbers
    for (int r = 1; r < 5; ++r) {
        grid.SetTextMatrix(r, 0, col0[r]);
        grid.SetTextMatrix(r, 1, QString("sa") + "me");
    }
    EXPECT_EQ(PictureTexts(grid), (std::vector<QString>{"2", "3", "4", "same"}));

    FlexGrid copy = grid;
    copy.Clear();
    EXPECT_TRUE(PictureTexts(copy).empty());
    EXPECT_EQ(grid.TextMatrix(4, 0), "4");
}

}  // namespace
