// The composed preview page: where the header block, the page number and the
// grid picture land on the sheet, and how each view presents the sheet.
#include <QPushButton>

#include "WindowsFixture.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

using PreviewPageTest = WindowsTest;

// Copies the operations of one kind in drawing order. It does not enter placed pictures, so a
// search for texts on the composed sheet does not find the grid's cells.
template <class Op>
std::vector<Op> OpsOf(const std::vector<DrawOp>& operations) {
    std::vector<Op> out;
    for (const DrawOp& op : operations) {
        if (const auto* found = std::get_if<Op>(&op)) {
            out.push_back(*found);
        }
    }
    return out;
}

// Returns the first match at the top level, or null. The pointer leads into the given vector and
// is valid only as long as that vector is unchanged.
const ops::Text* TextOp(const std::vector<DrawOp>& operations, const QString& text) {
    for (const DrawOp& op : operations) {
        if (const auto* t = std::get_if<ops::Text>(&op); t && t->text == text) {
            return t;
        }
    }
    return nullptr;
}

// Draws the same header twice, on a picture box through DisplayHeader and on the recording printer
// through PrintReportHeader, and compares the recorded operations. The first four lines have to
// agree in place and font; the fourth title and the separator differ on purpose.
TEST_F(PreviewPageTest, HeaderSitsWhereItPrintsWithTheFourthLineNearTheFoot) {
    // A printer whose drawing area is the whole sheet, so a sheet-sized
    // surface and the printer measure alike.
    Printers::UnregisterAll();
    // The fixture's printer was unregistered above, so the member has to point at the new one
    // before it is used.
    printer = &Printers::RegisterRecordingPrinter(QStringLiteral("Edge"), 0);
    Printers::SetCurrent(*printer);
    printer->SetPaperSize(1);
    component->Title1("Site usage", ALIGNCENTER);
    component->Title2("Visits by list", ALIGNLEFT, "Arial", 12);
    component->CurrDate("22 December 2026");
    component->Title3("Web: /sites/hr", ALIGNRIGHT);
    component->Title4("Confidential", ALIGNLEFT, "Courier New", 9);
    component->SetTitleSeprator(true);
    const PrintControlVariables& s = Settings();

    PictureBox sheet;
    sheet.SetAutoRedraw(true);
    sheet.Move(0, 0, printer->ScaleWidth(), printer->ScaleHeight());
    frmPreview& preview = Preview();
    preview.DisplayHeader(sheet);
    PrintReportHeader();
    // Ends the job before the recorded pages are read; the header must have filled exactly one.
    printer->EndDoc();
    ASSERT_EQ(printer->RecordedPages().size(), 1u);
    const auto& printed = printer->RecordedPages()[0].Operations();
    const auto& shown = sheet.Drawings();

    for (const char* line :
         {"Site usage", "Visits by list", "22 December 2026", "Web: /sites/hr"}) {
        SCOPED_TRACE(line);
        const ops::Text* p = TextOp(printed, line);
        const ops::Text* v = TextOp(shown, line);
        ASSERT_TRUE(p && v);
        EXPECT_DOUBLE_EQ(v->x, p->x);
        EXPECT_DOUBLE_EQ(v->y, p->y);
        EXPECT_EQ(v->font, p->font);
    }
    // Title 1 keeps its own look although title 4 was set after it.
    EXPECT_EQ(TextOp(shown, "Site usage")->font, (FontSpec{"Times New Roman", 16, true}));

    // Title 4: preview only, in its own font, a line below 15000.
    EXPECT_FALSE(TextOp(printed, "Confidential"));
    const ops::Text* foot = TextOp(shown, "Confidential");
    ASSERT_TRUE(foot);
    EXPECT_EQ(foot->font, (FontSpec{"Courier New", 9, true}));
    // Gives the sheet the font of title 4, the last one set, so that TextHeight below measures as
    // the header code did.
    sheet.SetFontName("Courier New");
    sheet.SetFontSize(9);
    sheet.SetFontBold(true);
    // The offset is the height of title 3's text, not of title 4's own, though measured in title
    // 4's font.
    EXPECT_DOUBLE_EQ(foot->y, sheet.TextHeight(s.strTitle3) + 15000);
    EXPECT_DOUBLE_EQ(foot->x, s.lLeftMargin);

    // The separator: measured in the font last set (title 4's here, title
    // 3's on paper), and ending two margins short of the right edge.
    const auto printedLines = OpsOf<ops::Line>(printed);
    const auto shownLines = OpsOf<ops::Line>(shown);
    ASSERT_EQ(printedLines.size(), 1u);
    ASSERT_EQ(shownLines.size(), 1u);
    EXPECT_DOUBLE_EQ(shownLines[0].y1,
                     sheet.TextHeight(s.strTitle2) + 800 + sheet.TextHeight(s.strTitle3));
    EXPECT_DOUBLE_EQ(shownLines[0].x1, s.lLeftMargin);
    // With a width of 12000 and both margins 500, the line ends at 11000 on the sheet but at 12000
    // on paper, where the left margin is added and the right one taken off.
    EXPECT_DOUBLE_EQ(shownLines[0].x2, sheet.ScaleWidth() - 2.0 * s.lLeftMargin);
    EXPECT_DOUBLE_EQ(printedLines[0].x2, printer->ScaleWidth() + s.lLeftMargin - s.lRightMargin);
}

TEST_F(PreviewPageTest, SeparatorWithoutTitlesIsStillDrawn) {
    component->SetTitleSeprator(true);
    PictureBox sheet;
    sheet.SetAutoRedraw(true);
    sheet.Move(0, 0, 12000, 15000);
    Preview().DisplayHeader(sheet);
    const auto lines = OpsOf<ops::Line>(sheet.Drawings());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(OpsOf<ops::Text>(sheet.Drawings()).empty());
    // Titles 2 and 3 are empty but still count with the height of an empty string, so the line
    // stays at two text heights plus 800.
    EXPECT_DOUBLE_EQ(lines[0].y1, 2 * sheet.TextHeight(QString()) + 800);
}

// Builds a page once for each stored position and looks for the page label on the sheet. The
// right-hand corners are measured back from the sheet's width and the lower ones from its height:
// on a sheet 12000 wide, "Top Right" starts at 10800.
TEST_F(PreviewPageTest, PageNumberGoesToItsCornerOfTheSheet) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        PictureBox& sheet = p.pbTempData();
        struct Case {
            const char* position;
            double x, y;
        };
        const Case cases[] = {
            {"Top Left", 150, 100},
            {"Top Right", sheet.ScaleWidth() - 1200, 100},
            {"Bottom Left", 150, sheet.ScaleHeight() - 500},
            {"Bottom Right", sheet.ScaleWidth() - 1200, sheet.ScaleHeight() - 500},
            {"", 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.position);
            Settings().strPageNoPos = c.position;
            // Goes back and forth between pages 1 and 2, so the report needs at least two pages;
            // 130 rows provide them.
            Click(p.cmdMove(Settings().iCurrPage == 1
                                ? MoveButton::Next
                                : MoveButton::Previous));  // builds the page again
            const QString label = p.lbPageNo().text();
            double x = 0, y = 0;
            const ops::Text* number = FindText(sheet.GetPicture(), label, &x, &y);
            // Without a position nothing is drawn on the sheet, although the window's own label
            // still names the page.
            if (*c.position == 0) {
                EXPECT_FALSE(number);
                continue;
            }
            ASSERT_TRUE(number);
            EXPECT_DOUBLE_EQ(x, c.x);
            EXPECT_DOUBLE_EQ(y, c.y);
            EXPECT_EQ(number->font.size, 8);
            EXPECT_FALSE(number->font.bold);
        }
    });
}

TEST_F(PreviewPageTest, GridPictureIsFramedCentredAt1500AndPresentedPerView) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        // The view is checked first as a page change leaves it, so a move has to come before the
        // measurements.
        Click(p.cmdMove(MoveButton::Next));
        // This local name hides the fixture's source grid: here it is the picture box that holds
        // the drawn grid.
        const PictureBox& grid = p.pbTemp();
        // The frame is part of the grid picture.
        const auto frames = OpsOf<ops::Rect>(grid.GetPicture().Operations());
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().x1, 0);
        EXPECT_EQ(frames.back().x2, grid.ScaleWidth());

        const auto placed = OpsOf<ops::Place>(p.pbTempData().GetPicture().Operations());
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_LT(grid.ScaleWidth(), printer->ScaleWidth());
        // Half of the spare width lies on each side: a grid of 7000 in a drawing area of 12000
        // starts at 2500.
        EXPECT_EQ(placed[0].x, std::nearbyint((printer->ScaleWidth() - grid.ScaleWidth()) / 2));
        EXPECT_EQ(placed[0].y, 1500);
        EXPECT_EQ(placed[0].w, grid.ScaleWidth());

        // A page change and the zoom command stretch the sheet into
        // different rectangles of the fitted view.
        auto stretched = [&] {
            const auto ops = OpsOf<ops::Place>(p.pbData().Drawings());
            EXPECT_EQ(ops.size(), 1u);
            return ops.empty() ? ops::Place{} : ops.back();
        };
        const PictureBox& page = p.pbData();
        const ops::Place afterMove = stretched();
        EXPECT_EQ(afterMove.x, 500);
        EXPECT_EQ(afterMove.y, 100);
        EXPECT_EQ(afterMove.w, page.ScaleWidth() - 500);
        EXPECT_EQ(afterMove.h, page.ScaleHeight() - 500);
        // The first click leaves the fitted view for actual size and the second returns to it,
        // this time through the zoom command, which uses a different rectangle.
        Click(p.cmdOperations(2));
        Click(p.cmdOperations(2));
        const ops::Place afterZoom = stretched();
        EXPECT_EQ(afterZoom.w, page.ScaleWidth() - 1000);
        EXPECT_EQ(afterZoom.h, page.ScaleHeight() - 200);
    });
}

// Centring would give a grid of 17000 in an area of 12000 a start of -2500, so the start is held
// at 0.
TEST_F(PreviewPageTest, AGridWiderThanTheDrawingAreaStartsAtTheSheetsLeftEdge) {
    MakeReport(5, 1);
    // Has to come after MakeReport, which creates the grid, and before the preview opens and lays
    // the pages out.
    grid->SetColWidth(1, 16000);
    WithPreview([&](frmPreview& p) {
        const PictureBox& gridPicture = p.pbTemp();
        ASSERT_GT(gridPicture.ScaleWidth(), printer->ScaleWidth());
        const auto placed = OpsOf<ops::Place>(p.pbTempData().GetPicture().Operations());
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].x, 0);
        EXPECT_EQ(placed[0].y, 1500);
    });
}

}  // namespace
}  // namespace KOLVEPreview::testing
