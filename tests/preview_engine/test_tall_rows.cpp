// Rows taller than a page: they go on in pieces of whole lines under the
// heading row, nothing of their cells is lost, and a cell past the limit is
// refused by name.
#include <gtest/gtest.h>

#include <QProcess>

#include "EngineFixture.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/PictureBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

// The numbers make a lost, repeated or misplaced line visible. No line break follows the last
// line, so Lines(14, 26) is 13 lines with 12 breaks, just what a piece of a cell holds.
QString Lines(int first, int last) {
    QStringList lines;
    for (int i = first; i <= last; ++i) {
        lines << QStringLiteral("line%1").arg(i);
    }
    return lines.join(u'\n');
}

// H 3000 under a heading row of cost 300: 13 lines of 200 make a piece
// (13 × 200 + 60 + 30 = 2690).
TEST_F(EngineTest, ARowTallerThanAPageGoesOnInPiecesOfWholeLines) {
    // The heading's 300 leaves 2700 of the 3000. Thirteen lines cost 2690 and fit; a fourteenth
    // would make it 2890.
    UsePrinterWithDrawingArea(8000, 6000);
    FakeGrid grid = FakeGrid::Filled(4, 3);
    grid.SetTextMatrix(2, 1, Lines(1, 30));
    grid.SetTextMatrix(2, 2, Lines(1, 5));
    grid.SetRowHeight(2, grid.HeightOfLines(30));
    Settings().objSourceGrid = &grid;
    CalculagePrintDataSettings();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();

    // Row 1; the three pieces of row 2 (13, 13 and 4 lines); row 3 joins the last.
    const std::vector<DataInfoRec> pages = {
        {1, 1, 1, 2, 1}, {2, 2, 1, 2, 2}, {3, 3, 1, 2, 3}, {4, 5, 1, 2, 4}};
    // The page table counts pieces as rows: source row 2 becomes rows 2 to 4, and source row 3
    // becomes row 5. Page 1 ends after row 1 because 600 used plus 2690 passes 3000. On page 4,
    // 300 for the heading, 890 for the last piece and 300 for row 3 come to 1490.
    ASSERT_EQ(Settings().iTotalPages, 4);
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(Settings().DataInfo(p), pages[p - 1]) << "page " << p;
    }

    // A cell that runs out of lines is blank in the later pieces: column 2 has five lines, which
    // fit in the first piece, and column 0 shows its text only there.
    const struct {
        int page;
        std::vector<QString> column0, column1, column2;  // below the heading
        std::vector<double> heights;
    } shown[] = {
        {1, {"1,0"}, {"1,1"}, {"1,2"}, {270}},
        {2, {"2,0"}, {Lines(1, 13)}, {Lines(1, 5)}, {13 * 200 + 60}},
        {3, {""}, {Lines(14, 26)}, {""}, {13 * 200 + 60}},
        {4, {"", "3,0"}, {Lines(27, 30), "3,1"}, {"", "3,2"}, {4 * 200 + 60, 270}},
    };
    // One grid serves all four pages, so CopyGrid must also replace the size and the texts left
    // from the page before.
    FakeGrid page;
    for (const auto& s : shown) {
        const DataInfoRec r = Settings().DataInfo(s.page);
        // CopyGrid takes the columns before the rows, the reverse of the order in DataInfoRec.
        CopyGrid(page, r.sSCol, r.sECol, r.sSRow, r.sERow);
        ASSERT_EQ(page.Rows(), static_cast<int>(s.column1.size()) + 1) << "page " << s.page;
        EXPECT_EQ(page.TextMatrix(0, 1), "0,1") << "the heading row on page " << s.page;
        for (int i = 1; i < page.Rows(); ++i) {
            EXPECT_EQ(page.TextMatrix(i, 0), s.column0[i - 1]) << "page " << s.page;
            EXPECT_EQ(page.TextMatrix(i, 1), s.column1[i - 1]) << "page " << s.page;
            EXPECT_EQ(page.TextMatrix(i, 2), s.column2[i - 1]) << "page " << s.page;
            EXPECT_EQ(page.RowHeight(i), s.heights[i - 1]) << "page " << s.page;
        }
    }
}

TEST_F(EngineTest, ACellPastTheLimitIsRefusedByRowAndColumn) {
    UsePrinterWithDrawingArea(8000, 6000);
    FakeGrid grid = FakeGrid::Filled(4, 3);
    // One character more than the limit of 4 × 1024 × 1024 = 4,194,304.
    grid.SetTextMatrix(2, 1, QString(4 * 1024 * 1024 + 1, u'x'));
    // The limit holds only for rows taller than a page, so the row has to be made that tall for
    // the refusal to happen.
    grid.SetRowHeight(2, 20000);
    Settings().objSourceGrid = &grid;
    CalculagePrintDataSettings();
    // Row and column are counted from 0, and the "0,1" in brackets is the text of that column's
    // heading cell.
    const QString said = QStringLiteral(
        "row 2, column 1 (0,1) holds 4,194,305 characters; a cell can hold at most 4,194,304 when "
        "its "
        "row is taller than a page");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(said)) << messages[0].text.toStdString();
    EXPECT_EQ(Settings().iTotalPages, 0);
    EXPECT_EQ(Settings().DataInfo.Count(), 0);
}

// The text of each page of a PDF, blanks and line ends dropped.
QStringList PdfPageTexts(const QString& pdf) {
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This also fails when pdftotext can't be started, so the tool has to be installed where the
    // tests run.
    EXPECT_TRUE(run.waitForFinished(120000));
    QString all = QString::fromUtf8(run.readAllStandardOutput());
    // Form feeds must stay, as the split below relies on them.
    all.remove(u' ').remove(u'\n');
    QStringList pages = all.split(u'\f');
    // pdftotext ends each page with a form feed, which leaves one empty entry after the last. Only
    // that one is dropped; a blank page elsewhere still counts.
    if (!pages.isEmpty() && pages.back().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// The texts of a grid picture in drawing order, blanks dropped.
QString PictureText(const Picture& picture) {
    QString text;
    // Pieces are joined without a separator, so a word broken over two lines reads whole again.
    for (const DrawOp& op : picture.Operations()) {
        if (const auto* t = std::get_if<ops::Text>(&op)) {
            text += t->text;
        }
    }
    return text.remove(u' ');
}

// Whole reports on a real grid: every character of the long cell reaches the
// PDF, and the preview's sheets show what was printed, page by page.
TEST_F(EngineTest, LongCellsReachThePdfWholeAndThePreviewShowsTheSamePages) {
    QString words2000, words8000;
    for (int i = 0; i < 8000; ++i) {
        (i < 2000 ? words2000 : words8000) += QStringLiteral("word%1 ").arg(i);
    }
    // Until here words8000 holds only words 2000 to 7999; the first 2000 are put in front to
    // complete it.
    words8000.prepend(words2000);
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"2,000 words", words2000},
        {"8,000 words", words8000},
        {"a 1 MB word", QString(1024 * 1024, u'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString pdf = dir.filePath(QStringLiteral("tall.pdf"));
        Printer& printer = Printers::RegisterPdfPrinter(QStringLiteral("Tall"), pdf);
        Printers::SetCurrent(printer);
        FlexGrid grid(3, 2);
        grid.SetTextMatrix(0, 1, QStringLiteral("Heading"));
        grid.SetTextMatrix(1, 1, c.text);
        grid.SetTextMatrix(2, 1, QStringLiteral("after"));
        // The width is set before AutoSizeRows, because the height of wrapped text depends on it.
        grid.SetColWidth(1, 6000);
        grid.AutoSizeRows();
        Settings().objSourceGrid = &grid;
        Settings().bPreviewMode = true;
        // This fills the page table that PrintAllPages and the loop below go by, so it has to run
        // first.
        CalculagePrintDataSettings();
        FlexGrid working;
        PictureBox box;
        box.SetAutoSize(true);
        PrintAllPages(working, box);
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();

        const QStringList printed = PdfPageTexts(pdf);
        const int total = Settings().iTotalPages;
        ASSERT_EQ(printed.size(), total);
        QString body;
        for (int p = 1; p <= total; ++p) {
            const DataInfoRec r = Settings().DataInfo(p);
            CopyGrid(working, r.sSCol, r.sECol, r.sSRow, r.sERow);
            const QString sheet = PictureText(working.GetPicture());
            // The PDF page need only contain the sheet's text, as a printed page may carry more
            // than the grid.
            EXPECT_TRUE(printed[p - 1].contains(sheet)) << "page " << p;
            ASSERT_TRUE(sheet.startsWith(QStringLiteral("Heading"))) << "page " << p;
            // Drops the 7 letters of "Heading", which repeat on every page, so that the rest joins
            // up into the cell's text.
            body += sheet.mid(7);
        }
        EXPECT_EQ(body, QString(c.text).remove(u' ') + QStringLiteral("after"));
        // The next case registers a printer under the same name and writes to the same file.
        Printers::UnregisterAll();
    }
}

}  // namespace
}  // namespace KOLVEPreview::testing
