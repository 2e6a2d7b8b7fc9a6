// The tool's interactive runs in process: the preview window and the
// print-setup dialog, answered as a user would, by their buttons and Escape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ReportGrid.h"
#include "ReportRun.h"
#include "core/PrintControlVariables.h"
#include "platform/print/Printers.h"

namespace {

using namespace KolveReport;
using KOLVEPreview::Printers;
using KOLVEPreview::Settings;

// Runs `answer` on the first modal window once it is up; it closes the
// window, or Escape does. Gives the run's exit status.
int RunAnswering(const ReportOptions& options, const ReportTable& table,
                 const std::function<void(QWidget&)>& answer, bool& opened) {
    // Cleared first, so a run that ends without ever showing a modal window leaves it false and
    // the caller's check on it fails.
    opened = false;
    QTimer poll;
    int waited = 0;
    // RunReport blocks while its window is up, so the answer has to come from a timer that fires
    // inside the window's own event loop. A tick that finds no modal window only counts and waits
    // for the next one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) {
            if (++waited > 400) {  // 20 s: give up rather than hang
                poll.stop();
                QApplication::closeAllWindows();
            }
            return;
        }
        // Stopped before the answer runs: a click may start a nested event loop, where further
        // ticks would answer again. It also means that only the first modal window of a run is
        // answered.
        poll.stop();
        opened = true;
        // The answer may close the window and delete it. The guarded pointer turns null then, and
        // the visibility check covers a window that is closed but still alive, so Escape goes only
        // to one that is still showing.
        const QPointer<QWidget> open(window);
        answer(*window);
        if (open && open->isVisible()) {
            QTest::keyClick(open, Qt::Key_Escape);
        }
    });
    // Has to start before RunReport, which returns only when the run is over.
    poll.start(50);
    KOLVEPreview::VSFlexGrid grid;
    GridRows rows(grid);
    table.PutInto(rows);
    rows.Finish();
    // Lives until this function returns, so it is destroyed after RunReport has finished and
    // before the caller looks at the files.
    TemporaryFiles temporaries;
    return RunReport(options, grid, temporaries);
}

// Searches all descendants for an exact caption, the mnemonic's ampersand included: "&Print"
// matches where "Print" would not. Gives null when there is none, so callers test the result.
QPushButton* Button(QWidget& window, const QString& caption) {
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == caption) {
            return b;
        }
    }
    return nullptr;
}

// A file that can't be opened reads as empty, so a comparison with expected text fails for a
// missing file too.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two rows under two headings, small enough to stay on one page, which the preview test's Print
// click relies on.
ReportTable SmallTable() {
    ReportTable t;
    t.headings = {"Item URL", "Accessed By"};
    t.rows = {{"/Lists/Tasks/1_.000", "DOMAIN\\jo"}, {"/Lists/Tasks/2_.000", "DOMAIN\\ann"}};
    return t;
}

// Gives each test a fresh temporary directory as the current one, since a run without a PDF path
// writes report.pdf there. The old directory is restored before dir_ is destroyed and removes the
// temporary one.
class ReportInteractive : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        // Registered printers outlast the run that added them, as PdfGivenIsWherePrintGoes shows
        // by looking them up afterwards. Left in place, they would make Count() positive and the
        // test without printers would skip itself.
        Printers::UnregisterAll();
    }
    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(ReportInteractive, WithoutPrintersPrintWritesReportPdfHere) {
    if (Printers::Count() > 0) {
        GTEST_SKIP() << "this machine has printers";
    }
    ReportOptions o;
    o.preview = true;
    o.pageNumber = QStringLiteral("Top Left");
    o.titles[0].text = QStringLiteral("Visits");
    const QString pdf = QDir(dir_.path()).filePath("report.pdf");

    QString caption, pageNo;
    bool opened = false;
    testing::internal::CaptureStderr();
    const int status = RunAnswering(
        o, SmallTable(),
        [&](QWidget& window) {
            // Caption and page position are copied while the preview is open and checked after the
            // run, when the window may be gone.
            caption = window.windowTitle();
            pageNo = Settings().strPageNoPos;
            // A one-page report prints at once, without the page dialog.
            if (QPushButton* print = Button(window, "&Print")) {
                print->click();
            }
        },
        opened);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, kExitDone);
    ASSERT_TRUE(opened);
    EXPECT_NE(err.find("no printers here; Print writes " + pdf.toStdString()), std::string::npos)
        << err;
    EXPECT_TRUE(caption.contains("PDF")) << caption.toStdString();
    EXPECT_EQ(pageNo, "Top Left") << "the preview's own default replaced the option";
    // Put in place when the preview has closed.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(ReportInteractive, PdfGivenIsWherePrintGoes) {
    ReportOptions o;
    o.preview = true;
    o.pdfPath = QFile::encodeName(QDir(dir_.path()).filePath("given.pdf"));
    bool opened = false;
    testing::internal::CaptureStderr();
    const int status = RunAnswering(
        o, SmallTable(), [](QWidget&) {}, opened);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitDone);
    EXPECT_TRUE(opened);
    EXPECT_NE(err.find("Print writes " + o.pdfPath.toStdString()), std::string::npos) << err;
    const int index = Printers::IndexOf("PDF");
    // Fatal on purpose: a negative index must not reach Item() below.
    ASSERT_GE(index, 0);
    // Written beside the target, under another name until the job has ended.
    EXPECT_EQ(QFileInfo(Printers::Item(index).Target()).absolutePath(), dir_.path());
    EXPECT_EQ(Printers::Current().DeviceName(), "PDF");
    EXPECT_FALSE(QFile::exists(QDir(dir_.path()).filePath("report.pdf")));
}

TEST_F(ReportInteractive, DialogCancelledPrintsNothing) {
    ReportOptions o;
    o.dialog = true;
    o.pdfPath = QFile::encodeName(QDir(dir_.path()).filePath("out.pdf"));
    {
        QFile older(o.pdfPath);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older report");
    }
    bool opened = false;
    testing::internal::CaptureStderr();
    // Escape answers the dialog.
    const int status = RunAnswering(
        o, SmallTable(), [](QWidget&) {}, opened);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    EXPECT_EQ(status, kExitDone);
    EXPECT_NE(err.find("print setup cancelled; nothing printed"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(o.pdfPath), "an older report") << "a cancelled run keeps the older file";
}

TEST_F(ReportInteractive, DialogConfirmedPrintsWithItsChoice) {
    ReportOptions o;
    o.dialog = true;
    o.pdfPath = QFile::encodeName(QDir(dir_.path()).filePath("out.pdf"));
    bool opened = false;
    const int status = RunAnswering(
        o, SmallTable(),
        [](QWidget& dialog) {
            for (QRadioButton* r : dialog.findChildren<QRadioButton*>()) {
                if (r->text() == "L&andscape") {
                    r->click();
                }
            }
            // The caption may come with or without a mnemonic, so both spellings are accepted. The
            // radio button has to be clicked first, because OK ends the dialog.
            for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
                if (b->text() == "OK" || b->text() == "&OK") {
                    b->click();
                }
            }
        },
        opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(status, kExitDone);
    // Landscape Letter: the sheet is 792 points wide.
    EXPECT_TRUE(
        QString::fromLatin1(ReadAll(o.pdfPath))
            .contains(QRegularExpression(R"(/MediaBox\s*\[\s*0 0 792(\.0*)? 612(\.0*)?\s*\])")));
}

}  // namespace

// The environment is set before QApplication is built, because Qt picks its platform plugin there.
// A platform already chosen by the caller is kept; otherwise the offscreen one lets the windows
// open without a display.
int main(int argc, char** argv) {
    // The sheets below are Letter's, whatever this system's paper.
    qputenv("PAPERSIZE", "letter");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
