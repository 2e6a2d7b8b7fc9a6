/*
 * Drives a printer through whole jobs and checks what comes out, either by reading the PDF back
 * with external tools or by looking at the recorded pages. Drawing opens a job and a sheet,
 * NewPage closes the sheet, and EndDoc finishes the job while KillDoc drops it. Positions are
 * given in twips inside the margins and measured in points from the sheet's corner, so the
 * expected values add the margin and divide by 20. The printer collection is static and is emptied
 * around each test.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "PlatformTestSupport.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;
using platformtest::ReadPdfInfo;
using platformtest::ReadPdfWords;

namespace {

class PrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Printers::UnregisterAll();
        pdf = folder.File("out.pdf");
    }
    void TearDown() override { Printers::UnregisterAll(); }

    // Registering the same name again returns the same printer with its settings kept, so a test
    // that calls this in a loop must set everything it depends on each time.
    Printer& Pdf() { return Printers::RegisterPdfPrinter("PDF", pdf); }

    platformtest::TempFolder folder;
    QString pdf;
};

}  // namespace

TEST_F(PrinterTest, OneSheetPerPageAndNoBlankSheetAfterTheLastNewPage) {
    Printer& printer = Pdf();
    // The third page ends in NewPage as well, so a printer that opened a sheet at once, and not at
    // the next drawing, would give four.
    for (int page = 1; page <= 3; ++page) {
        printer.SetCurrentX(0);
        printer.SetCurrentY(0);
        printer.Print(QString("Page %1").arg(page));
        printer.NewPage();
    }
    printer.NewPage();  // a second one adds nothing either
    printer.EndDoc();
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 3);
    EXPECT_EQ(printer.JobsEnded(), 1);
    EXPECT_EQ(printer.SheetsPrinted(), 3);
    EXPECT_FALSE(printer.JobActive());
}

TEST_F(PrinterTest, NothingDrawnMeansNoJob) {
    Printer& printer = Pdf();
    // NewPage without any drawing must not start a job, so EndDoc has nothing to write or count.
    printer.NewPage();
    printer.EndDoc();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(printer.JobsEnded(), 0);
}

TEST_F(PrinterTest, ThePdfsTitleIsTheDocumentName) {
    const auto title = [](const QString& pdf) {
        const auto m =
            QRegularExpression(R"(Title:\s+(.*))").match(platformtest::Run("pdfinfo", {pdf}));
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    };
    Printer& printer = Pdf();
    // Both jobs write the same file, so the second title shows that it was replaced. The empty
    // name falls back to the fixed title and, coming last, also leaves the static document name
    // cleared.
    for (const QString& name : {QStringLiteral("Visits by site"), QString()}) {
        Printers::SetDocumentName(name);
        printer.Print("x");
        printer.EndDoc();
        EXPECT_EQ(title(pdf), name.isEmpty() ? QStringLiteral("KOLVE Preview") : name);
    }
}

TEST_F(PrinterTest, TextStaysTextAtItsPlaceOnTheSheet) {
    // The left and top margins differ, so mixing them up would show: the marker is expected at
    // (360 + 1440) / 20 = 90 points across and (720 + 2880) / 20 = 180 down.
    Printer& printer = Printers::RegisterPdfPrinter("PDF", pdf, PageMargins{360, 720, 360, 360});
    printer.SetFontName("Arial");
    printer.SetFontSize(12);
    printer.SetCurrentX(1440);
    printer.SetCurrentY(2880);
    printer.Print("Marker");
    printer.Line(0, 5000, 2000, 5000);
    printer.NewPage();
    printer.SetCurrentX(4000);
    printer.SetCurrentY(100);
    printer.Print("Second");
    // A long run of narrow glyphs: any error in placing them would add up.
    const QString narrow(150, QLatin1Char('i'));
    // Only x is set and checked for this text; its y is wherever the Print before left it.
    printer.SetCurrentX(100);
    printer.Print(narrow);
    printer.EndDoc();

    const auto words = ReadPdfWords(pdf);
    ASSERT_EQ(words.size(), 3u);
    // Points are twips / 20 from the sheet's top left, margins included.
    const auto& marker = words[0];
    EXPECT_EQ(marker.text, "Marker");
    EXPECT_EQ(marker.page, 1);
    EXPECT_NEAR(marker.xMin, (360 + 1440) / 20.0, 1.0);
    EXPECT_NEAR(marker.xMax - marker.xMin, printer.TextWidth("Marker") / 20, 1.0);
    // The word's box is its line box: top at CurrentY.
    EXPECT_NEAR(marker.yMin, (720 + 2880) / 20.0, 1.5);
    EXPECT_EQ(words[1].page, 2);
    EXPECT_NEAR(words[1].xMin, (360 + 4000) / 20.0, 1.0);
    EXPECT_EQ(words[2].text, narrow);
    EXPECT_NEAR(words[2].xMin, (360 + 100) / 20.0, 0.5);
    // Half a point over 150 glyphs allows an average error of about 0.003 points for each.
    EXPECT_NEAR(words[2].xMax - words[2].xMin, printer.TextWidth(narrow) / 20, 0.5);
}

// The replay holds texts of one font back and draws them as one run; each
// must still land at its own place, inside placed and nested pictures too.
TEST_F(PrinterTest, TextsOfPlacedPicturesLandAtTheirCells) {
    const FontSpec cell{"Arial", 9, false};
    PictureRecorder inner;
    inner.Text(0, 0, "Nested", cell);
    const Picture nested = inner.Finish(1000, 300);

    PictureRecorder grid;
    grid.FillRect(0, 0, 4500, 300, 0xE0E0E0);
    struct Cell {
        QString text;
        double x, y;  // within the grid picture
    };
    std::vector<Cell> cells;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The expected place is stored with the text and then used for drawing, so both come
            // from one number. Row 1, column 1 is "B2" at x 1 * 1500 + 45 = 1545 and y 1 * 300 +
            // 30 = 330.
            cells.push_back({QString("%1%2").arg(QChar('A' + col)).arg(row + 1), col * 1500.0 + 45,
                             row * 300.0 + 30});
            // The middle cell uses another font, so texts of the common font come both before and
            // after a change.
            grid.Text(cells.back().x, cells.back().y, cells.back().text,
                      row == 1 && col == 1 ? FontSpec{"Times New Roman", 9, true} : cell);
            // A line after every text puts other drawing between texts that may be held back
            // together.
            grid.Line(0, row * 300.0, 4500, row * 300.0, 0x808080);
        }
    }
    grid.Place(nested, 3000, 900);
    cells.push_back({"Nested", 3000, 900});
    // Elided and accented texts take the same path as plain ones.
    for (const char* text : {"Docu…", "Łódź"}) {
        // The size is read before the push: 10 gives x = 45 for the first text and 11 gives 1545
        // for the second, so neither covers the nested picture at 3000 in the same row.
        cells.push_back({QString::fromUtf8(text), 45 + 1500.0 * (cells.size() % 2), 900});
        grid.Text(cells.back().x, cells.back().y, cells.back().text, cell);
    }

    Printer& printer = Pdf();
    printer.PaintPicture(grid.Finish(4500, 1200), 2000, 1500);
    printer.EndDoc();

    const auto words = ReadPdfWords(pdf);
    // An equal count shows that no text was lost, drawn twice or split into several words.
    ASSERT_EQ(words.size(), cells.size());
    for (const Cell& c : cells) {
        // Found by text and not by index, because the order of words in the PDF need not be the
        // order of drawing.
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&](const auto& w) { return w.text == c.text; });
        ASSERT_NE(found, words.end()) << c.text.toStdString();
        // Three offsets add up: margin, place of the picture and place in it. "B2" is expected at
        // (360 + 2000 + 1545) / 20 = 195.25 points.
        EXPECT_NEAR(found->xMin, (360 + 2000 + c.x) / 20, 1.0) << c.text.toStdString();
        EXPECT_NEAR(found->yMin, (360 + 1500 + c.y) / 20, 1.5) << c.text.toStdString();
    }
}

TEST_F(PrinterTest, PaperSizeAndOrientationMakeTheSheet) {
    const struct {
        int paper, orientation;
        double width, height;  // twips
        double widthPt, heightPt;
    } cases[] = {
        {1, 1, 12240, 15840, 612, 792},
        {9, 1, 11906, 16838, 595.3, 841.9},
        {9, 2, 16838, 11906, 841.9, 595.3},
        {5, 1, 12240, 20160, 612, 1008},
    };
    for (const auto& c : cases) {
        // This is the same printer in each round, which is why every case sets both paper and
        // orientation.
        Printer& printer = Pdf();
        printer.SetPaperSize(c.paper);
        printer.SetOrientation(c.orientation);
        EXPECT_EQ(printer.Width(), c.width);
        EXPECT_EQ(printer.Height(), c.height);
        // The drawing area is the sheet less two default margins of 360 twips.
        EXPECT_EQ(printer.ScaleWidth(), c.width - 720);
        EXPECT_EQ(printer.ScaleHeight(), c.height - 720);
        // Some drawing is needed, since a job without any writes no file to measure.
        printer.Line(0, 0, 100, 100);
        printer.EndDoc();
        const auto info = ReadPdfInfo(pdf);
        EXPECT_NEAR(info.widthPt, c.widthPt, 0.5) << c.paper << "/" << c.orientation;
        EXPECT_NEAR(info.heightPt, c.heightPt, 0.5) << c.paper << "/" << c.orientation;
    }
}

TEST_F(PrinterTest, RecordedPagesHoldEveryOperation) {
    Printer& printer = Pdf();
    EXPECT_FALSE(printer.RecordPages());
    // A PDF printer keeps no pages until asked, and must still write its file afterwards.
    printer.SetRecordPages(true);
    printer.SetFontName("Courier New");
    printer.SetFontSize(8);
    printer.SetCurrentX(150);
    printer.SetCurrentY(100);
    printer.Print("Page 1 of 2");
    PictureRecorder grid;
    grid.Line(0, 0, 500, 0);
    printer.PaintPicture(grid.Finish(500, 300), 2000, 1500);
    printer.NewPage();
    printer.Line(0, 0, 10, 10, 0xFF);
    printer.NewPage();
    printer.EndDoc();

    const auto& pages = printer.RecordedPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Width(), printer.ScaleWidth());
    // The painted picture counts as one Place operation; the line within it is not copied into the
    // page.
    ASSERT_EQ(pages[0].Operations().size(), 2u);
    const auto& text = std::get<ops::Text>(pages[0].Operations()[0]);
    EXPECT_EQ(text.text, "Page 1 of 2");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(text.font, (FontSpec{"Courier New", 8, false}));
    // Recorded positions are those the caller gave, without the margin.
    EXPECT_EQ((std::pair{text.x, text.y}), (std::pair{150.0, 100.0}));
    const auto& place = std::get<ops::Place>(pages[0].Operations()[1]);
    EXPECT_EQ((std::array{place.x, place.y, place.w}), (std::array{2000.0, 1500.0, 500.0}));
    EXPECT_EQ(std::get<ops::Line>(pages[1].Operations()[0]).color, 0xFFu);
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 2);
}

TEST_F(PrinterTest, RecordingPrinterKeepsSheetsAndWritesNothing) {
    Printer& printer = Printers::RegisterRecordingPrinter("Recorder");
    EXPECT_TRUE(printer.RecordPages());
    printer.NewPage();  // before any drawing: no sheet
    printer.Print("one");
    printer.NewPage();
    printer.Print("two");
    printer.EndDoc();
    printer.Print("next job");
    printer.KillDoc();  // abandoned: its sheet is not kept
    // Recorded sheets stay readable after EndDoc, and the killed job neither removes them nor
    // counts as ended.
    ASSERT_EQ(printer.RecordedPages().size(), 2u);
    EXPECT_EQ(std::get<ops::Text>(printer.RecordedPages()[1].Operations()[0]).text, "two");
    EXPECT_EQ(printer.JobsEnded(), 1);
    EXPECT_EQ(printer.Width(), 11906);  // A4 until told otherwise
}

TEST_F(PrinterTest, UnwritableFileRaisesPrinterError) {
    const QString cases[] = {folder.File("missing/out.pdf"), folder.File(""), QString()};
    for (const QString& target : cases) {
        // All rounds use one name, so the same printer is given a new target and must recover from
        // the failure before.
        Printer& printer = Printers::RegisterPdfPrinter("PDF", target);
        try {
            // The error comes with the first drawing, not at EndDoc, so the caller learns of a bad
            // target before building the document.
            printer.Print("lost");
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.Number(), 482);
            EXPECT_TRUE(e.Description().contains("PDF")) << e.what();
        }
        EXPECT_FALSE(printer.JobActive());
    }
    // Once the file can be written the same printer works.
    Printer& printer = Printers::RegisterPdfPrinter("PDF", pdf);
    printer.Print("found");
    printer.EndDoc();
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
}

TEST_F(PrinterTest, InvalidSettingsRaiseInvalidPropertyValue) {
    Printer& printer = Pdf();
    const std::function<void()> cases[] = {
        [&] { printer.SetOrientation(0); }, [&] { printer.SetOrientation(3); },
        [&] { printer.SetPaperSize(0); },   [&] { printer.SetPaperSize(999); },
        [&] { printer.SetCopies(0); },      [&] { printer.SetDuplex(4); },
        [&] { printer.SetFontSize(-2); },
    };
    for (const auto& set : cases) {
        EXPECT_EQ(platformtest::ErrorNumber(set), 380);
    }
    // A refused value must leave the setting as it was: portrait, A4, one copy, duplex 1.
    EXPECT_EQ(printer.Orientation(), 1);
    EXPECT_EQ(printer.PaperSize(), 9);
    EXPECT_EQ(printer.Copies(), 1);
    EXPECT_EQ(printer.Duplex(), 1);
}

TEST_F(PrinterTest, OrientationChangedBetweenSheetsTurnsTheNextSheet) {
    Printer& printer = Pdf();
    printer.Print("portrait");
    printer.NewPage();
    // Set after NewPage and before the next drawing, when no sheet is open, so the first keeps its
    // shape and only the second turns.
    printer.SetOrientation(2);
    printer.Print("landscape");
    printer.EndDoc();
    // With a page range pdfinfo lists a size for each page. The patterns accept 841.89 as well as
    // a rounded 842.
    const QString out = platformtest::Run("pdfinfo", {"-f", "1", "-l", "2", pdf});
    EXPECT_TRUE(out.contains(QRegularExpression(R"(Page\s+1 size:\s+595(\.\d+)? x 84[12])")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(R"(Page\s+2 size:\s+84[12](\.\d+)? x 595)")))
        << out.toStdString();
}

TEST_F(PrinterTest, KillDocLeavesNoFile) {
    Printer& printer = Pdf();
    printer.Print("abandoned");
    // Giving up a job after drawing has begun must also remove what was already put at the target.
    printer.KillDoc();
    EXPECT_FALSE(printer.JobActive());
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
