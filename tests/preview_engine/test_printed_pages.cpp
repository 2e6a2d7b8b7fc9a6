// Printed sheets as the printer records them: page number, header block,
// separator and the grid picture, one sheet per page.
#include <gtest/gtest.h>

#include <KOLVEPreview/IPrinter.h>

#include <QFile>
#include <QStringList>

#include "EngineFixture.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

// Compares the whole string and returns the first match, or null. The walk stays on the sheet's
// top level, so text inside a placed picture such as the grid is not found. The pointer aims into
// the page's own list and is good only as long as that list lives.
const ops::Text* FindText(const Picture& page, const QString& text) {
    for (const DrawOp& op : page.Operations()) {
        if (const auto* t = std::get_if<ops::Text>(&op); t != nullptr && t->text == text) {
            return t;
        }
    }
    return nullptr;
}

// Copies the matching operations in drawing order. Like FindText it does not enter placed
// pictures, so a count of ops::Place leaves out what those pictures hold.
template <class Op>
std::vector<Op> All(const Picture& page) {
    std::vector<Op> found;
    for (const DrawOp& op : page.Operations()) {
        if (const auto* o = std::get_if<Op>(&op)) {
            found.push_back(*o);
        }
    }
    return found;
}

const QString kTimes = QStringLiteral("Times New Roman");

// The expected positions below follow from the drawing area set here: 8000 wide puts the centre at
// 4000 and the right margin at 7900.
class PrintedPagesTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        printer = &UsePrinterWithDrawingArea(8000, 6000);
        grid = FakeGrid::Filled(28, 3);  // 27 data rows: 3 pages of 9
        // The settings hold the address of the member, so a test can assign another FakeGrid to it
        // and the engine reads the new rows without being told.
        Settings().objSourceGrid = &grid;
        Settings().iFixedRows = 1;
        Settings().strPageNoPos = QStringLiteral("Bottom Right");
    }
    // Lays the report out and prints it as a direct print would.
    void PrintAll() {
        // The layout works out the page total again on each call, so a test that wants another
        // total has to set it between this step and PrintAllPages.
        CalculagePrintDataSettings();
        Settings().bPreviewMode = false;
        PrintAllPages(Status().SData(), Status().pbSource());
    }
    Printer* printer = nullptr;
    FakeGrid grid;
};

TEST_F(PrintedPagesTest, OneSheetPerPageWithStatusFollowingThePages) {
    IPrinter host;
    host.Title3(QStringLiteral("Shared Documents"), ALIGNLEFT, QStringLiteral("Courier New"), 9);
    PrintAll();
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(printer->RecordedPages().size(), 3u);  // no blank sheet after the last
    EXPECT_EQ(printer->JobsEnded(), 1);
    EXPECT_EQ(Status().captions,
              (std::vector<QString>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    // Progress runs 0, 50, 100 within a sheet and starts over on the next, so three sheets give
    // nine values.
    EXPECT_EQ(Status().values, (std::vector<double>{0, 50, 100, 0, 50, 100, 0, 50, 100}));
    for (int p = 1; p <= 3; ++p) {
        const ops::Text* number = FindText(printer->RecordedPages()[p - 1], PageOfText(p, 3));
        ASSERT_NE(number, nullptr) << p;
        // The number is drawn before the sheet's header, so title 3's Courier New can reach it
        // from page 2 on. Only the name carries over: size 8 and no bold are set again, although
        // title 3 asked for 9.
        if (p > 1) {
            // The page number keeps the font name the previous header left.
            EXPECT_EQ(number->font, (FontSpec{QStringLiteral("Courier New"), 8, false})) << p;
        }
    }
}

TEST_F(PrintedPagesTest, GridPictureCentredAt1500) {
    PrintAll();
    const auto places = All<ops::Place>(printer->RecordedPages()[1]);
    ASSERT_EQ(places.size(), 1u);
    // Three columns of 970: the picture is 2910 wide.
    EXPECT_DOUBLE_EQ(places[0].x, std::nearbyint(std::fabs(4000 - 2910 / 2.0)));
    EXPECT_DOUBLE_EQ(places[0].y, 1500);
    EXPECT_DOUBLE_EQ(places[0].w, 2910);
    // Page 2 holds rows 10 to 18 under the heading row.
    ASSERT_TRUE(places[0].picture);
    std::vector<QString> texts;
    for (const DrawOp& op : places[0].picture->Operations()) {
        if (const auto* t = std::get_if<ops::Text>(&op)) {
            texts.push_back(t->text);
        }
        // Cell texts can also sit in a picture placed inside the grid picture, so the search goes
        // one level further down. Without it the two checks for absent rows would prove less.
        if (const auto* inner = std::get_if<ops::Place>(&op); inner && inner->picture) {
            for (const DrawOp& innerOp : inner->picture->Operations()) {
                if (const auto* t = std::get_if<ops::Text>(&innerOp)) {
                    texts.push_back(t->text);
                }
            }
        }
    }
    // Cell texts read as row, column, with row 0 the heading. Page p holds rows 9(p - 1) + 1 to
    // 9p, so page 2 runs from 10 to 18, and rows 9 and 19 are the nearest that must stay on the
    // neighbouring sheets.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0,1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "10,1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "18,2"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "9,1"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "19,1"), texts.end());
}

// A picture wider than the drawing area starts at its left edge, so the
// data starts on the paper instead of right of centre.
TEST_F(PrintedPagesTest, GridPictureWiderThanTheAreaStartsAtItsLeftEdge) {
    struct Case {
        double colWidth;  // the heading column and one data column of this width
        double x;
    };
    // Centring 7980 leaves 20 over, 10 on each side. For 8040 the same sum is 4000 - 4020 = -20,
    // and dropping its sign would move the picture 20 to the right, so the expected start is 0.
    const Case cases[] = {
        {3990, 10},  // 7980 wide: fits, centred
        {4020, 0},   // 8040 wide: 40 too wide
        {9000, 0},   // the heading column alone is wider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colWidth);
        grid = FakeGrid::Filled(3, 2, 270, c.colWidth);
        printer->ClearRecordedPages();
        PrintAll();
        ASSERT_FALSE(printer->RecordedPages().empty());
        const auto places = All<ops::Place>(printer->RecordedPages()[0]);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_DOUBLE_EQ(places[0].x, c.x);
        EXPECT_DOUBLE_EQ(places[0].y, 1500);
    }
}

TEST_F(PrintedPagesTest, PageNumberCorners) {
    struct Case {
        const char* where;
        double x, y;
    };
    // In the 8000 by 6000 area the right-hand positions lie 1200 in from the right edge, and the
    // bottom ones 500 up from the lower edge.
    for (const Case& c : {Case{"Top Left", 150, 100}, Case{"Top Right", 6800, 100},
                          Case{"Bottom Left", 150, 5500}, Case{"Bottom Right", 6800, 5500}}) {
        printer->ClearRecordedPages();
        Settings().strPageNoPos = QLatin1String(c.where);
        Settings().iTotalPages = 7;
        // Bold is switched on so that the check for plain type can fail if PrintPageNo leaves the
        // font as it finds it.
        printer->SetFontBold(true);
        PrintPageNo(2);
        printer->EndDoc();
        ASSERT_EQ(printer->RecordedPages().size(), 1u) << c.where;
        const ops::Text* t = FindText(printer->RecordedPages()[0], QStringLiteral("Page 2 of 7"));
        ASSERT_NE(t, nullptr) << c.where;
        EXPECT_DOUBLE_EQ(t->x, c.x) << c.where;
        EXPECT_DOUBLE_EQ(t->y, c.y) << c.where;
        EXPECT_EQ(t->font.size, 8);
        EXPECT_FALSE(t->font.bold);
    }
    // Any other text prints where the last drawing left off.
    printer->ClearRecordedPages();
    Settings().strPageNoPos = QStringLiteral("Middle");
    // PrintPageNo has no corner for "Middle" and leaves the current position alone, so the number
    // must appear exactly where these two calls put it.
    printer->SetCurrentX(1234);
    printer->SetCurrentY(2345);
    PrintPageNo(1);
    printer->EndDoc();
    const ops::Text* t = FindText(printer->RecordedPages()[0], QStringLiteral("Page 1 of 7"));
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->x, 1234);
    EXPECT_DOUBLE_EQ(t->y, 2345);
}

TEST_F(PrintedPagesTest, NoPageNumberWithoutPosition) {
    Settings().strPageNoPos.clear();
    IPrinter host;
    host.Title1(QStringLiteral("Visits"));
    PrintAll();
    ASSERT_EQ(printer->RecordedPages().size(), 3u);
    const Picture& page = printer->RecordedPages()[0];
    EXPECT_EQ(FindText(page, PageOfText(1, 3)), nullptr);
    EXPECT_NE(FindText(page, QStringLiteral("Visits")), nullptr);
    EXPECT_EQ(All<ops::Place>(page).size(), 1u);
}

TEST_F(PrintedPagesTest, HeaderLinesPositionsAndFonts) {
    IPrinter host;
    host.Title1(QStringLiteral("Visits by list"), ALIGNRIGHT, QStringLiteral("Arial"), 18);
    host.Title2(QStringLiteral("Portal"));
    host.Title3(QStringLiteral("Shared Documents"), ALIGNLEFT, kTimes, 9);
    host.Title4(QStringLiteral("Confidential"));
    host.CurrDate(QStringLiteral("12/22/2026"), QStringLiteral("Courier New"), 10);
    host.SetTitleSeprator(true);
    PrintReportHeader();
    printer->EndDoc();
    ASSERT_EQ(printer->RecordedPages().size(), 1u);
    const Picture& page = printer->RecordedPages()[0];

    const FontSpec title1{QStringLiteral("Arial"), 18, true};
    const ops::Text* t1 = FindText(page, QStringLiteral("Visits by list"));
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->font, title1);
    EXPECT_DOUBLE_EQ(t1->y, 300);
    // Right-aligned: it ends where the date line ends, at the right margin.
    EXPECT_NEAR(t1->x + TextWidth(title1, t1->text), 8000 - 100, 1e-6);

    // Title2 got nothing but its text, so this also fixes the defaults: Times New Roman, 12
    // points, centred.
    const FontSpec title2{kTimes, 12, true};
    const ops::Text* t2 = FindText(page, QStringLiteral("Portal"));
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->font, title2);
    EXPECT_DOUBLE_EQ(t2->y, 700);
    EXPECT_NEAR(t2->x + TextWidth(title2, t2->text) / 2, 4000, 1e-6);  // centred

    // The date shares title 2's top of 700 but is measured in its own font, which is what makes
    // its right end meet 7900.
    const FontSpec date{QStringLiteral("Courier New"), 10, true};
    const ops::Text* d = FindText(page, QStringLiteral("12/22/2026"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->font, date);
    EXPECT_DOUBLE_EQ(d->y, 700);
    EXPECT_NEAR(d->x + TextWidth(date, d->text), 8000 - 100, 1e-6);

    // Title 3 sits below title 2, measured on title 2's text in title 3's font.
    const FontSpec title3{kTimes, 9, true};
    const ops::Text* t3 = FindText(page, QStringLiteral("Shared Documents"));
    ASSERT_NE(t3, nullptr);
    EXPECT_EQ(t3->font, title3);
    EXPECT_NEAR(t3->y, TextHeight(title3, QStringLiteral("Portal")) + 750, 1e-6);
    EXPECT_DOUBLE_EQ(t3->x, 100);

    EXPECT_EQ(FindText(page, QStringLiteral("Confidential")), nullptr);  // not on paper

    const auto lines = All<ops::Line>(page);
    ASSERT_EQ(lines.size(), 1u);
    // Title 3 starts at the first height plus 750 and adds its own height; 50 more gives the
    // separator, hence 800 in the sum.
    const double y = TextHeight(title3, QStringLiteral("Portal")) + 800 +
                     TextHeight(title3, QStringLiteral("Shared Documents"));
    EXPECT_DOUBLE_EQ(lines[0].x1, 100);
    EXPECT_DOUBLE_EQ(lines[0].x2, 8000);
    EXPECT_NEAR(lines[0].y1, y, 1e-6);
    EXPECT_NEAR(lines[0].y2, y, 1e-6);
    EXPECT_EQ(lines[0].color, 0u);
}

TEST_F(PrintedPagesTest, OnlyTitleThree) {
    IPrinter host;
    host.Title3(QStringLiteral("Only this"), ALIGNCENTER, QStringLiteral("Arial"), 14);
    PrintReportHeader();
    printer->EndDoc();
    const Picture& page = printer->RecordedPages()[0];
    const auto texts = All<ops::Text>(page);
    ASSERT_EQ(texts.size(), 1u);
    const FontSpec font{QStringLiteral("Arial"), 14, true};
    EXPECT_EQ(texts[0].font, font);
    // Title 2 is empty, yet its line still counts: the height of an empty string is that of one
    // line, so title 3 keeps its place instead of moving up.
    EXPECT_NEAR(texts[0].y, TextHeight(font, QString()) + 750, 1e-6);
    EXPECT_NEAR(texts[0].x + TextWidth(font, texts[0].text) / 2, 4000, 1e-6);  // centred
}

// A failure in the job's own steps ends it without EndDoc; what it drew does
// not turn up in the next job.
TEST_F(PrintedPagesTest, StoppedJobLeavesNothingForTheNext) {
    CalculagePrintDataSettings();
    Settings().bPreviewMode = false;
    // Set after the layout, which would otherwise put back 3.
    Settings().iTotalPages = 4;  // one page more than the table holds
    PrintAllPages(Status().SData(), Status().pbSource());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("Error: 9 - Subscript out of range")));
    EXPECT_EQ(LogLines().at(0).section('\t', 1, 1),
              QStringLiteral("PrinterComponent.9007.PrintAllPages"));
    EXPECT_EQ(printer->JobsEnded(), 0);
    EXPECT_FALSE(printer->JobActive());

    PrintAll();
    // The single message is still the first run's, so the second printed without trouble. Exactly
    // three sheets show that nothing from the stopped job was added.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(printer->JobsEnded(), 1);
    ASSERT_EQ(printer->RecordedPages().size(), 3u);
    EXPECT_NE(FindText(printer->RecordedPages()[0], PageOfText(1, 3)), nullptr);
}

// Each step reaches the printer only when it draws: with the printer gone,
// every drawing step that has something to draw reports it, then the job's
// own NewPage ends the loop.
TEST_F(PrintedPagesTest, AMissingPrinterIsReportedByEachStepThatUsesIt) {
    struct Case {
        const char* name;
        const char* pageNoPos;
        const char* title1;
        bool separator;
        const char* sources;
    };
    const Case cases[] = {
        {"page number only", "Bottom Right", "", false,
         "PrintPageNo SendDataToPrinter PrintAllPages"},
        {"page number and title", "Top Left", "Visits", false,
         "PrintPageNo PrintReportHeader SendDataToPrinter PrintAllPages"},
        {"separator alone", "", "", true, "PrintReportHeader SendDataToPrinter PrintAllPages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printers::UnregisterAll();
        // The case before left no printer registered, so both the printer and the pointer are
        // renewed. The layout then runs with a printer present, and the absence is met in printing
        // alone.
        printer = &UsePrinterWithDrawingArea(8000, 6000);
        CalculagePrintDataSettings();
        PrintControlVariables& s = Settings();
        s.strPageNoPos = QLatin1String(c.pageNoPos);
        s.strTitle1 = QLatin1String(c.title1);
        s.bTitleSeprator = c.separator;
        s.bPreviewMode = false;
        QFile::remove(logPath);
        messages.clear();

        Printers::UnregisterAll();
        PrintAllPages(Status().SData(), Status().pbSource());
        QStringList sources;
        for (const QString& line : LogLines()) {
            sources << line.section('\t', 1, 1).section('.', 2);
        }
        // The order follows the path of one sheet: number, header, grid, then the job. A name
        // appears once although three pages were laid out, since the loop ends on the first.
        EXPECT_EQ(sources.join(' ').toStdString(), c.sources);
        EXPECT_EQ(messages.size(), static_cast<size_t>(sources.size()));
    }
}

TEST_F(PrintedPagesTest, PreviewModeDrivesNoStatusWindow) {
    CalculagePrintDataSettings();
    Settings().bPreviewMode = true;
    // Preview() supplies the data and the box here, where a direct print takes them from Status().
    // The sheets are recorded all the same.
    PrintAllPages(Preview().GData(), Preview().pbTemp());
    EXPECT_EQ(printer->RecordedPages().size(), 3u);
    EXPECT_EQ(statusWindowsMade, 0);
}

}  // namespace
}  // namespace KOLVEPreview::testing
