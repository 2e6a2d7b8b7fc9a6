// The grid control: sizes, texts, errors, defaults from its font, and the
// picture it draws of itself.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "platform/draw/TextMetrics.h"
#include "platform/grid/FlexGrid.h"

using namespace KOLVEPreview;

namespace {

// Gathers copies of the text operations in the order they were drawn. Because they are copies, a
// caller may pass a temporary picture straight from GetPicture and keep the result.
std::vector<ops::Text> Texts(const Picture& picture) {
    std::vector<ops::Text> texts;
    for (const DrawOp& op : picture.Operations()) {
        if (const auto* text = std::get_if<ops::Text>(&op)) {
            texts.push_back(*text);
        }
    }
    return texts;
}

// Returns the first exact match, or null when no operation shows that text. The pointer leads into
// the caller's vector, so it may be used just as long as that vector lives and is not changed.
const ops::Text* FindText(const std::vector<ops::Text>& texts, const QString& wanted) {
    for (const ops::Text& text : texts) {
        if (text.text == wanted) {
            return &text;
        }
    }
    return nullptr;
}

// Turns a raised PlatformError into its number so that tests can compare it; 0 means the action
// ended without one. An exception of another type passes through and fails the test.
int ErrorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error.Number();
    }
    return 0;
}

// A 3 × 3 grid: a heading row and column, and known sizes.
FlexGrid SmallGrid() {
    // Later tests count on the edges these sizes give: columns start at 0, 1000 and 2500 and end
    // at 4500; rows start at 0, 300 and 600 and end at 900.
    FlexGrid grid(3, 3);
    for (int c = 0; c < 3; ++c) {
        grid.SetColWidth(c, 1000 + 500 * c);  // 1000, 1500, 2000
    }
    for (int r = 0; r < 3; ++r) {
        grid.SetRowHeight(r, 300);
    }
    return grid;
}

TEST(FlexGrid, CountsResizeAndKeepTheTextsThatStayInside) {
    FlexGrid grid;
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);

    grid.SetRows(4);
    grid.SetCols(3);
    // The last cell of a 4 by 3 grid. Widening to five columns must carry it along by row and
    // column, not by its position in a flat list, where 3 * 3 + 2 = 11 would become 3 * 5 + 2 =
    // 17.
    grid.SetTextMatrix(3, 2, "corner");
    grid.SetTextMatrix(1, 1, "kept");
    grid.SetColWidth(1, 777);
    grid.SetCols(5);  // reshapes the cells
    EXPECT_EQ(grid.TextMatrix(3, 2), "corner");
    EXPECT_EQ(grid.TextMatrix(1, 1), "kept");
    EXPECT_EQ(grid.ColWidth(1), 777);
    EXPECT_EQ(grid.TextMatrix(3, 4), "");

    grid.SetRows(2);
    grid.SetRows(4);  // rows that come back are empty
    EXPECT_EQ(grid.TextMatrix(3, 2), "");
    EXPECT_EQ(grid.TextMatrix(1, 1), "kept");

    // Taking away the last row also pulls the count of fixed rows down from 1 to 0. Asking for a
    // fixed row again is then a bad value, as there is no row to fix.
    grid.SetRows(0);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(ErrorNumberOf([&] { grid.SetFixedRows(1); }), 380);
}

// A wide grid holds fewer rows a block: reshaping across that must move every
// text to its new place and let the cut ones go.
TEST(FlexGrid, TextsKeepTheirCellsWhenWideningChangesTheBlocks) {
    FlexGrid grid(700, 4);
    // Rows on both sides of block edges: at 256 rows a block, 255 ends the first block, 256 starts
    // the second, 511 ends it, and 699 lies in the last, partly filled one.
    const std::vector<std::pair<int, int>> cells = {{0, 0}, {255, 3}, {256, 1}, {511, 2}, {699, 3}};
    for (const auto& [r, c] : cells) {
        grid.SetTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    }
    for (const int cols : {3000, 70000, 4}) {  // 16 rows a block, 1 row, 256 again
        grid.SetCols(cols);
        for (const auto& [r, c] : cells) {
            EXPECT_EQ(grid.TextMatrix(r, c), QStringLiteral("r%1c%2").arg(r).arg(c)) << cols;
        }
        // A cell that was not set, beside one that was. It would show a text that landed one
        // column off while being moved.
        EXPECT_EQ(grid.TextMatrix(255, 2), "") << cols;
    }
    grid.SetCols(3000);
    grid.SetTextMatrix(300, 2999, "wide");
    // At 16 rows a block, row 300 is 18 * 16 + 12, so this cut keeps rows 288 to 300 of that block
    // and drops 301 to 303. The text in the last kept row must survive, while the one in row 699
    // must not come back.
    grid.SetRows(301);  // cuts inside a block
    grid.SetRows(700);
    EXPECT_EQ(grid.TextMatrix(300, 2999), "wide");
    EXPECT_EQ(grid.TextMatrix(699, 3), "");
    grid.SetCols(2);  // the cut columns' texts go
    grid.SetCols(3000);
    EXPECT_EQ(grid.TextMatrix(300, 2999), "");
    EXPECT_EQ(grid.TextMatrix(256, 1), "r256c1");
}

// With 3 rows and 2 columns the valid indices are 0 to 2 and 0 to 1, so several cases ask for the
// first index past the end. The actions share one grid by reference; a refused call must leave it
// unchanged for those that follow.
TEST(FlexGrid, BadIndicesRaise9AndBadValuesRaise380) {
    FlexGrid grid(3, 2);
    const std::vector<std::pair<const char*, std::function<void()>>> subscripts = {
        {"ColWidth(-1)", [&] { grid.ColWidth(-1); }},
        {"ColWidth(Cols)", [&] { grid.ColWidth(2); }},
        {"SetColWidth(Cols)", [&] { grid.SetColWidth(2, 100); }},
        {"RowHeight(Rows)", [&] { grid.RowHeight(3); }},
        {"SetRowHeight(-1)", [&] { grid.SetRowHeight(-1, 100); }},
        {"TextMatrix(row)", [&] { grid.TextMatrix(3, 0); }},
        {"TextMatrix(col)", [&] { grid.TextMatrix(0, 2); }},
        {"SetTextMatrix", [&] { grid.SetTextMatrix(0, -1, "x"); }},
        {"ColAlignment", [&] { grid.ColAlignment(5); }},
        {"SetMergeCol", [&] { grid.SetMergeCol(2, true); }},
        {"AutoSize", [&] { grid.AutoSize(2); }},
    };
    for (const auto& [name, action] : subscripts) {
        EXPECT_EQ(ErrorNumberOf(action), 9) << name;
    }

    // Here the index, where there is one, is valid and the value is not. FixedCols 3 is refused
    // because the grid has 2 columns.
    const std::vector<std::pair<const char*, std::function<void()>>> values = {
        {"Rows -1", [&] { grid.SetRows(-1); }},
        {"Cols -1", [&] { grid.SetCols(-1); }},
        {"ColWidth -5", [&] { grid.SetColWidth(0, -5); }},
        {"RowHeight NaN", [&] { grid.SetRowHeight(0, std::nan("")); }},
        {"ColAlignment 10", [&] { grid.SetColAlignment(0, 10); }},
        {"MergeCells 6", [&] { grid.SetMergeCells(6); }},
        {"GridLines 4", [&] { grid.SetGridLines(4); }},
        {"FontSize 0", [&] { grid.SetFontSize(0); }},
        {"FontName empty", [&] { grid.SetFontName(""); }},
        {"Width -1", [&] { grid.SetWidth(-1); }},
        {"FixedCols 3", [&] { grid.SetFixedCols(3); }},
    };
    for (const auto& [name, action] : values) {
        EXPECT_EQ(ErrorNumberOf(action), 380) << name;
    }
    // Nothing half-done.
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 2);
}

TEST(FlexGrid, DefaultSizesFollowTheFontUntilSet) {
    FlexGrid grid(3, 3);
    // The text has one line, so its height is the font's line height whatever its letters are.
    // Arial at 8 points is what a new grid is expected to start with.
    const double lineHeight = TextHeight(FontSpec{"Arial", 8, false}, "Ag");
    EXPECT_GT(grid.RowHeight(1), lineHeight);
    EXPECT_LT(grid.RowHeight(1), lineHeight + 100);
    // The default height is the line height plus some padding, brought to a whole number.
    EXPECT_EQ(grid.RowHeight(1), std::round(grid.RowHeight(1)));
    EXPECT_GT(grid.ColWidth(1), 10 * TextWidth(FontSpec{"Arial", 8, false}, "i"));

    grid.SetRowHeight(2, 555);
    // Both defaults must be read before the font changes, since they are worked out from the
    // current font.
    const double smallRow = grid.RowHeight(1), smallCol = grid.ColWidth(1);
    grid.SetFontSize(16);
    // The font size doubles, but the padding need not, so the bounds stay below a factor of 2.
    EXPECT_GT(grid.RowHeight(1), 1.5 * smallRow);
    EXPECT_GT(grid.ColWidth(1), 1.7 * smallCol);
    EXPECT_EQ(grid.RowHeight(2), 555);  // a set size stays
    // A height of -1 gives up the row's own size, so it follows the font again, now at 16 points.
    grid.SetRowHeight(2, -1);
    EXPECT_EQ(grid.RowHeight(2), grid.RowHeight(1));
}

TEST(FlexGrid, ClearLeavesNoTextButKeepsSizesAndCounts) {
    FlexGrid grid = SmallGrid();
    grid.SetTextMatrix(0, 0, "head");
    grid.SetTextMatrix(2, 2, "cell");
    grid.Clear();
    EXPECT_EQ(grid.TextMatrix(0, 0), "");
    EXPECT_EQ(grid.TextMatrix(2, 2), "");
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.ColWidth(2), 2000);
    // Empty cells add no text operation at all, rather than one with an empty string.
    EXPECT_TRUE(Texts(grid.GetPicture()).empty());
}

TEST(FlexGrid, CopiesAreIndependent) {
    FlexGrid grid = SmallGrid();
    grid.SetTextMatrix(1, 1, "original");
    // Changing the copy's text and width must not reach the original, so neither may be shared in
    // a way that shows.
    FlexGrid copy = grid;
    copy.SetTextMatrix(1, 1, "changed");
    copy.SetColWidth(1, 50);
    EXPECT_EQ(grid.TextMatrix(1, 1), "original");
    EXPECT_EQ(grid.ColWidth(1), 1500);

    // The move takes the texts along and leaves the source with no rows or columns, so even column
    // 0 is then out of range and raises 9.
    FlexGrid moved = std::move(copy);
    EXPECT_EQ(moved.TextMatrix(1, 1), "changed");
    EXPECT_EQ(copy.Rows(), 0);  // NOLINT: a moved-from grid is a valid empty one
    EXPECT_EQ(ErrorNumberOf([&] { copy.ColWidth(0); }), 9);
}

TEST(FlexGrid, AMillionRowsCostOnlyTheirSizes) {
    FlexGrid grid;
    grid.SetCols(20);
    grid.SetRows(1'000'000);
    grid.SetRowHeight(999'999, 400);
    EXPECT_EQ(grid.RowHeight(999'999), 400);
    EXPECT_EQ(grid.TextMatrix(999'999, 19), "");
    grid.SetTextMatrix(999'999, 19, "last");
    EXPECT_EQ(grid.TextMatrix(999'999, 19), "last");
    // All rows but the last have the default height, hence 999,999 defaults plus 400. Default
    // heights are whole numbers, so the large sum gathers no rounding error.
    EXPECT_DOUBLE_EQ(grid.TotalHeight(), 999'999 * grid.RowHeight(0) + 400);
}

TEST(VSFlexGridPicture, IsTheWholeGridAtFullSizeWithShadedHeadings) {
    FlexGrid grid = SmallGrid();
    grid.SetWidth(500);  // the control's own size does not matter
    const Picture picture = grid.GetPicture();
    // The size is the sum of the columns, 1000 + 1500 + 2000, by the sum of the rows, 3 * 300,
    // even though the control is just 500 wide.
    EXPECT_EQ(picture.Width(), 4500);
    EXPECT_EQ(picture.Height(), 900);

    // The heading row across, then the heading column below it.
    std::vector<ops::FillRect> fills;
    for (const DrawOp& op : picture.Operations()) {
        if (const auto* fill = std::get_if<ops::FillRect>(&op)) {
            fills.push_back(*fill);
        }
    }
    // The heading row's fill covers the full width, corner included, so the heading column's fill
    // starts at y 300 and the corner is not painted twice.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ((std::array{fills[0].x1, fills[0].y1, fills[0].x2, fills[0].y2}),
              (std::array{0.0, 0.0, 4500.0, 300.0}));
    EXPECT_EQ((std::array{fills[1].x1, fills[1].y1, fills[1].x2, fills[1].y2}),
              (std::array{0.0, 300.0, 1000.0, 900.0}));
    EXPECT_NE(fills[0].color, 0xFFFFFFu);

    int lines = 0;
    for (const DrawOp& op : picture.Operations()) {
        // The test yields a bool, which adds 1 for a line and 0 for any other operation.
        lines += std::holds_alternative<ops::Line>(op);
    }
    EXPECT_EQ(lines, 4 + 4);  // every row and column edge
    grid.SetGridLines(kGridNone);
    lines = 0;
    // A named picture stays alive while the loop walks its operations.
    const Picture plain = grid.GetPicture();
    for (const DrawOp& op : plain.Operations()) {
        lines += std::holds_alternative<ops::Line>(op);
    }
    EXPECT_EQ(lines, 0);
}

TEST(VSFlexGridPicture, TextsSitInTheirCellsByColumnAlignment) {
    FlexGrid grid = SmallGrid();
    grid.SetFontName("Arial");
    grid.SetTextMatrix(0, 0, "Head");
    grid.SetTextMatrix(1, 1, "text");  // general: left
    grid.SetTextMatrix(2, 1, "12.5");  // general: a number goes right
    grid.SetColAlignment(2, kAlignCenterCenter);
    grid.SetTextMatrix(1, 2, "mid");
    grid.SetColAlignment(0, kAlignRightBottom);
    const auto texts = Texts(grid.GetPicture());
    // Four cells have text; the five empty ones add nothing.
    ASSERT_EQ(texts.size(), 4u);
    const FontSpec font{"Arial", 8, false};
    const double lineHeight = TextHeight(font, "Ag");

    const ops::Text* left = FindText(texts, "text");
    ASSERT_NE(left, nullptr);
    // Column 1 runs from 1000 to 2500 and text keeps 45 twips from the cell's sides: left-aligned
    // text starts at 1045, and the right-aligned number below ends at 2455.
    EXPECT_NEAR(left->x, 1000 + 45, 0.01);
    EXPECT_NEAR(left->y, 300 + (300 - lineHeight) / 2, 0.01);
    EXPECT_EQ(left->font, font);

    const ops::Text* number = FindText(texts, "12.5");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->x + TextWidth(font, "12.5"), 2500 - 45, 0.01);
    EXPECT_NEAR(number->y, 600 + (300 - lineHeight) / 2, 0.01);

    const ops::Text* centred = FindText(texts, "mid");
    ASSERT_NE(centred, nullptr);
    // Column 2 runs from 2500 to 4500, so the middle of the text belongs at 3500.
    EXPECT_NEAR(centred->x + TextWidth(font, "mid") / 2, 2500 + 1000, 0.01);

    const ops::Text* heading = FindText(texts, "Head");
    ASSERT_NE(heading, nullptr);
    // Column alignment also governs the heading cell: the text ends at 1000 - 45 = 955 and its
    // line ends 30 twips above the row's lower edge, at 270.
    EXPECT_NEAR(heading->x + TextWidth(font, "Head"), 1000 - 45, 0.01);
    EXPECT_NEAR(heading->y + lineHeight, 300 - 30, 0.01);
}

TEST(VSFlexGridPicture, LongTextIsCutToItsCellAndLineBreaksShowAsBlanks) {
    FlexGrid grid = SmallGrid();
    grid.SetTextMatrix(1, 1, QString(200, QLatin1Char('W')));
    grid.SetTextMatrix(2, 1, "two\nlines");
    // The two side margins take 45 + 45 = 90 twips, more than the 60 there are.
    grid.SetColWidth(2, 60);  // no room at all: no text
    grid.SetTextMatrix(1, 2, "hidden");
    // A next-line control (a windows-1252 text's unassigned byte) and a
    // line separator break no line either.
    grid.SetTextMatrix(1, 0, QStringLiteral("a\u0085b\u2028c"));
    const auto texts = Texts(grid.GetPicture());
    // The three texts come row by row, and by column within a row: cells (1, 0), (1, 1) and (2,
    // 1). The checks by position below rely on that order.
    ASSERT_EQ(texts.size(), 3u);
    const FontSpec font{"Arial", 8, false};
    EXPECT_EQ(texts[0].text, "a b c");
    EXPECT_LE(texts[1].x + TextWidth(font, texts[1].text), 2500 - 45 + 0.01);
    EXPECT_LT(texts[1].text.size(), 200);
    EXPECT_EQ(texts[2].text, "two lines");
}

TEST(VSFlexGridPicture, CutAndOtherScriptTextsKeepTheirAlignment) {
    FlexGrid grid = SmallGrid();
    grid.SetColAlignment(1, kAlignRightCenter);
    grid.SetColAlignment(2, kAlignCenterCenter);
    grid.SetTextMatrix(1, 1, QString(200, QLatin1Char('W')));
    grid.SetTextMatrix(1, 2, QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u4E16\u754C"));
    grid.SetTextMatrix(2, 2, QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u4E16\u754C"));
    const FontSpec font{"Arial", 8, false};
    for (int pass = 0; pass < 2; ++pass) {  // the second measures from what the first kept
        const auto texts = Texts(grid.GetPicture());
        ASSERT_EQ(texts.size(), 3u);
        // A cut text ends in an ellipsis, and its right edge must be worked out from the shortened
        // text with the ellipsis, not from the 200 letters that were set.
        EXPECT_TRUE(texts[0].text.endsWith(QChar(0x2026)));
        EXPECT_NEAR(texts[0].x + TextWidth(font, texts[0].text), 2500 - 45, 0.01);
        for (const ops::Text* other : {&texts[1], &texts[2]}) {
            EXPECT_NEAR(other->x + TextWidth(font, other->text) / 2, 2500 + 1000, 0.01);
        }
    }
}

TEST(VSFlexGridPicture, EqualCellsOfAMergedColumnBecomeOne) {
    // Column 0: a, a, b, b; column 1: x, x, x, x.
    FlexGrid grid(5, 2);
    for (int r = 0; r < 5; ++r) {
        grid.SetRowHeight(r, 300);
    }
    grid.SetColWidth(0, 1000);
    grid.SetColWidth(1, 1000);
    const QString col0[] = {"", "a", "a", "b", "b"};
    for (int r = 1; r < 5; ++r) {
        grid.SetTextMatrix(r, 0, col0[r]);
        grid.SetTextMatrix(r, 1, "x");
    }
    grid.SetMergeCol(0, true);
    grid.SetMergeCol(1, true);
    auto count = [](const std::vector<ops::Text>& texts, const QString& wanted) {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const ops::Text& t) { return t.text == wanted; });
    };

    // The column flags alone merge nothing while the grid's MergeCells setting is still at its
    // default.
    EXPECT_EQ(count(Texts(grid.GetPicture()), "x"), 4);  // MergeCells never

    grid.SetMergeCells(kMergeFree);
    auto texts = Texts(grid.GetPicture());
    EXPECT_EQ(count(texts, "a"), 1);
    EXPECT_EQ(count(texts, "x"), 1);
    const ops::Text* a = FindText(texts, "a");
    const double lineHeight = TextHeight(FontSpec{"Arial", 8, false}, "Ag");
    // The merged cell reaches from y 300 to 900, so the line is centred in a height of 600.
    EXPECT_NEAR(a->y, 300 + (600 - lineHeight) / 2, 0.01);  // centred on rows 1..2
    // No line across the merged cells: the line at y 600 spans nothing.
    const Picture merged = grid.GetPicture();
    for (const DrawOp& op : merged.Operations()) {
        if (const auto* line = std::get_if<ops::Line>(&op)) {
            // y 600 is the edge between rows 1 and 2, which both columns merge across, so not even
            // a part of a line may remain there.
            EXPECT_FALSE(line->y1 == 600 && line->y2 == 600);
        }
    }

    grid.SetMergeCells(kMergeRestrictColumns);  // x merges only where column 0 did
    // Column 0 changes from a to b between rows 2 and 3, which splits the run of x into rows 1 to
    // 2 and rows 3 to 4.
    EXPECT_EQ(count(Texts(grid.GetPicture()), "x"), 2);
}

TEST(FlexGrid, AutoSizeFitsTheWidestTextOfEachColumn) {
    FlexGrid grid(3, 3);
    grid.SetTextMatrix(0, 1, "Name");
    grid.SetTextMatrix(2, 1, "A much longer value");
    grid.SetTextMatrix(1, 0, "x");
    // Read before sizing, because a column without text must keep this width.
    const double emptyWidth = grid.ColWidth(2);
    grid.AutoSizeColumns();
    const FontSpec font{"Arial", 8, false};
    const double widest = TextWidth(font, "A much longer value");
    // The new width is the widest text plus the two 45 twip margins, and less than 2 twips of
    // rounding on top.
    EXPECT_GE(grid.ColWidth(1), widest + 90);
    EXPECT_LT(grid.ColWidth(1), widest + 92);
    EXPECT_LT(grid.ColWidth(0), grid.ColWidth(1));
    EXPECT_EQ(grid.ColWidth(2), emptyWidth);  // no text: unchanged
    // The widest text is not cut in the picture.
    EXPECT_NE(FindText(Texts(grid.GetPicture()), "A much longer value"), nullptr);
}

TEST(FlexGrid, TallRowsWrapLongTextsInsideTheirCells) {
    FlexGrid grid(4, 2);
    grid.SetColWidth(1, 1500);
    const QString words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    // The address has no blank to break at, so it has to be split between characters.
    const QString url = "http://portal/" + QString(60, 'x');
    grid.SetTextMatrix(1, 1, words);
    grid.SetTextMatrix(2, 1, url);
    grid.SetTextMatrix(3, 1, "two\nlines");
    grid.SetTextMatrix(3, 0, "short");
    const double oneLine = grid.RowHeight(0);
    grid.AutoSizeRows();
    EXPECT_EQ(grid.RowHeight(0), oneLine);  // nothing to wrap
    // Taking 60 off a default row, 30 for each of its upper and lower gaps, leaves about one
    // line's height. The row must therefore hold more than three lines.
    EXPECT_GT(grid.RowHeight(1), 3 * (oneLine - 60));
    EXPECT_GT(grid.RowHeight(2), 3 * (oneLine - 60));
    EXPECT_GT(grid.RowHeight(3), oneLine);

    // Every word and every character of the address is drawn, inside the cell.
    const double x0 = grid.ColWidth(0), x1 = x0 + 1500;
    const FontSpec font{"Arial", 8, false};
    QString drawn;
    for (const ops::Text& t : Texts(grid.GetPicture())) {
        // Text starting left of column 1 belongs to column 0, here "short", and is not part of the
        // check.
        if (t.x < x0) {
            continue;
        }
        EXPECT_GE(t.x, x0);
        EXPECT_LE(t.x + TextWidth(font, t.text), x1) << t.text.toStdString();
        // The blank keeps the last word of one line apart from the first word of the next.
        drawn += t.text + ' ';
    }
    for (const QString& word : words.split(' ')) {
        EXPECT_TRUE(drawn.contains(word)) << word.toStdString();
    }
    // This strips the blanks from drawn itself, joining the pieces of the address again. It has to
    // come after the search for single words, and the next check relies on it: "two" and "lines"
    // now stand together.
    EXPECT_TRUE(drawn.remove(' ').contains(url));
    EXPECT_TRUE(drawn.contains("twolines"));

    // A row of one line still cuts the text.
    grid.SetRowHeight(1, oneLine);
    const auto texts = Texts(grid.GetPicture());
    EXPECT_EQ(FindText(texts, "alpha"), nullptr);
    // Exactly one operation starts with the first word: the row shows a single cut line instead of
    // several wrapped ones.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const ops::Text& t) { return t.text.startsWith("alpha"); }),
              1);
}

}  // namespace
