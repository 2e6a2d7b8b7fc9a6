// The error report and the catching convention: one message and one log line
// per failure, under the catching procedure's source, and nothing reaches the
// caller. Also the printer dialog's outcomes.
#include <gtest/gtest.h>

#include <KOLVEPreview/IPrinter.h>

#include <QDate>
#include <QFile>
#include <QLocale>

#include "EngineFixture.h"
#include "core/LogError.h"
#include "engine/PrintDialogModule.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/forms/Screen.h"
#include "platform/print/PrintSetupDialog.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

// Two failures are logged to a file that already holds a line, which shows that LogError appends
// and keeps the order of the calls.
TEST_F(EngineTest, LogErrorShowsTheBoxThenAppendsTheLine) {
    {
        // The inner block closes the file, so its text is on disk before LogError writes to the
        // same path.
        QFile file(logPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier line\r\n");
    }
    // The action completes the first line of the box: "show preview" gives "Unable to show
    // preview".
    Settings().strAction = QStringLiteral("show preview");
    LogError(QStringLiteral("-5"), QStringLiteral("Broken thing"), QStringLiteral("9007.CopyGrid"));
    LogError(QStringLiteral("482"), QStringLiteral("Printer error"),
             QStringLiteral("9007.PrintAllPages"));

    ASSERT_EQ(messages.size(), 2u);
    // The box carries the number and the description but not the source, which appears only in the
    // log.
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Unable to show preview\r\nError: -5 - Broken thing"));
    EXPECT_EQ(messages[0].title, QStringLiteral("KOLVE Preview"));
    EXPECT_EQ(messages[0].icon, msgbox::kInformation);
    EXPECT_EQ(messages[0].buttons, msgbox::kOkOnly);

    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are read because the CRLF line ends are part of the log format being checked.
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("earlier line\r\n"));
    EXPECT_TRUE(content.endsWith("\r\n"));
    const std::vector<QString> lines = LogLines();
    // The line written above plus one for each call, so the first failure is at index 1.
    ASSERT_EQ(lines.size(), 3u);
    const QStringList first = lines[1].split('\t');
    ASSERT_EQ(first.size(), 4);
    // A log line has four fields separated by tabs: time, source, number and description. Only the
    // date at the start of the first field is compared, in the system's short format, because the
    // time of day varies.
    EXPECT_TRUE(first[0].startsWith(
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) + ' '))
        << first[0].toStdString();
    // LogError puts "PrinterComponent." in front of the source it was given.
    EXPECT_EQ(first.mid(1), (QStringList{"PrinterComponent.9007.CopyGrid", "-5", "Broken thing"}));
    EXPECT_EQ(lines[2].section('\t', 1),
              QStringLiteral("PrinterComponent.9007.PrintAllPages\t482\tPrinter error"));
}

// When the log file cannot be opened, the same line goes to standard error, and the box is still
// shown.
TEST_F(EngineTest, LogWithoutUsablePathGoesToStandardError) {
    for (const QString& path : {QString(), dir.path()}) {  // none, and a folder
        messages.clear();
        // Neither value can be opened as a file for writing. The messages are cleared for each
        // path so that the count of one below holds in both rounds.
        Settings().strErrorLogFile = path;
        ::testing::internal::CaptureStderr();
        LogError(QStringLiteral("91"), QStringLiteral("Object not set"),
                 QStringLiteral("9000.IsDefaultPrinter"));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("\tPrinterComponent.9000.IsDefaultPrinter\t91\tObject not set\r\n"),
                  std::string::npos)
            << err;
        ASSERT_EQ(messages.size(), 1u);
        // No action is set here, so nothing stands between "Unable to " and the line break.
        EXPECT_EQ(messages[0].text, QStringLiteral("Unable to \r\nError: 91 - Object not set"));
    }
}

// A box that cannot be shown (no display, say) does not hide the failure.
TEST_F(EngineTest, FailingMessageBoxStillLogsTheLine) {
    // This handler replaces the fixture's recorder until the test ends. LogError shows the box
    // before it writes the line, so an exception that escaped from the box would lose the log
    // entry.
    const ScopedMessageBoxHandler failing(
        [](const MessageBoxRequest&) -> int { throw PlatformError(482, "No display"); });
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(LogError(QStringLiteral("9"), QStringLiteral("Subscript out of range"),
                             QStringLiteral("9007.CopyGrid")));
    // The box's own failure goes to standard error, while the original error goes to the log file
    // as usual.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("No display"), std::string::npos) << err;
    const std::vector<QString> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].section('\t', 1),
              QStringLiteral("PrinterComponent.9007.CopyGrid\t9\tSubscript out of range"));
}

// CopyGrid catches the grid's error itself, so PrintAllPages does not see an exception and carries
// on with the remaining pages.
TEST_F(EngineTest, FailingGridIsReportedOnceAndPrintingGoesOn) {
    Printer& printer = UsePrinterWithDrawingArea(8000, 6000);
    FakeGrid grid = FakeGrid::Filled(28, 3);
    grid.failOnRow = 12;  // on page 2
    Settings().objSourceGrid = &grid;
    Settings().strAction = QStringLiteral("print");
    CalculagePrintDataSettings();
    // With preview mode off, the pages go to the current printer, where the recorder can count
    // them.
    Settings().bPreviewMode = false;
    PrintAllPages(Status().SData(), Status().pbSource());

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Unable to print\r\nError: 9 - Subscript out of range"));
    const std::vector<QString> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].section('\t', 1, 1), QStringLiteral("PrinterComponent.9007.CopyGrid"));
    // All three pages are there although page 2 met the error, and the job is ended once.
    EXPECT_EQ(printer.RecordedPages().size(), 3u);
    EXPECT_EQ(printer.JobsEnded(), 1);
}

// The test makes no printer current, so the layout fails with error 482. It is caught inside
// CalculagePrintDataSettings, whose name the log therefore carries.
TEST_F(EngineTest, LayoutWithoutPrinterIsReported) {
    FakeGrid grid = FakeGrid::Filled(5, 3);
    Settings().objSourceGrid = &grid;
    EXPECT_NO_THROW(CalculagePrintDataSettings());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Error: 482 - ")));
    const std::vector<QString> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].section('\t', 1, 1),
              QStringLiteral("PrinterComponent.9007.CalculagePrintDataSettings"));
}

TEST_F(EngineTest, WindowsWithoutFactoryFailClearly) {
    // The empty factory replaces the one that makes the fake windows, so ShowPreview has no window
    // to show.
    RegisterWindowFactory({});
    FakeGrid grid = FakeGrid::Filled(5, 3);
    IPrinter host;
    Settings().objSourceGrid = &grid;  // a stand-in grid: set as SetSourceGrid does
    EXPECT_NO_THROW(host.ShowPreview());
    ASSERT_EQ(messages.size(), 1u);
    // The test never sets the action, so "show preview" in the text comes from ShowPreview itself.
    EXPECT_TRUE(
        messages[0].text.startsWith(QStringLiteral("Unable to show preview\r\nError: 91 - ")));
    // at(0) throws when nothing was logged, which fails the test instead of reading outside the
    // vector.
    EXPECT_EQ(LogLines().at(0).section('\t', 1, 1),
              QStringLiteral("PrinterComponent.9000.ShowPreview"));
}

class PrinterDialogTest : public EngineTest {
  protected:
    void SetUp() override {
        // The base class puts its fakes in place first; the printers and the dialog handler are
        // added on top.
        EngineTest::SetUp();
        office = &Printers::RegisterRecordingPrinter(QStringLiteral("Office laser"));
        other = &Printers::RegisterRecordingPrinter(QStringLiteral("OTHER"));
        Printers::SetCurrent(*office);
        // The handler captures this, so it returns answer as it stands when the dialog is asked
        // for. A test can therefore change it between two calls.
        PrintSetupDialog::SetHandler([this](const PrintSetupRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    Printer* office = nullptr;
    Printer* other = nullptr;
    PrintSetupAnswer answer;
    std::vector<PrintSetupRequest> requests;
};

// The dialog opens with the current printer's name. After a cancel the selection flag stays false,
// which is how a caller can tell that nothing was chosen, and the mouse pointer is back to its
// default.
TEST_F(PrinterDialogTest, CancelChangesNothing) {
    answer.confirmed = false;
    ShowPrinterDlg(Preview(), kPrintSetupFlags);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].flags, 64);
    EXPECT_EQ(requests[0].deviceName, QStringLiteral("Office laser"));
    EXPECT_FALSE(Settings().bPrinterSelected);
    EXPECT_EQ(&Printers::Current(), office);
    EXPECT_EQ(office->Copies(), 1);
    EXPECT_EQ(Screen::MousePointer(), kPointerDefault);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterDialogTest, ConfirmAppliesTheChoice) {
    // The fields are confirmed, device name, orientation, paper size, copies and duplex. The name
    // "other" finds the printer registered as "OTHER", so case does not matter in the lookup.
    answer = {true, QStringLiteral("other"), 2, 1, 3, 2};
    ShowPrinterDlg(Preview(), kPrintSetupFlags);
    EXPECT_TRUE(Settings().bPrinterSelected);
    EXPECT_EQ(&Printers::Current(), other);
    // The settings land on the newly chosen printer, not on the one that was current when the
    // dialog opened.
    EXPECT_EQ(other->Orientation(), 2);
    EXPECT_EQ(other->PaperSize(), 1);
    EXPECT_EQ(other->Copies(), 3);
    EXPECT_EQ(other->Duplex(), 2);
    EXPECT_EQ(Screen::MousePointer(), kPointerDefault);

    // A name with lower case is looked up again and found again.
    Settings().bPrinterSelected = false;
    // The flag and the current printer both go back to their starting values, so the checks below
    // depend on the second call alone.
    Printers::SetCurrent(*office);
    answer = {true, QStringLiteral("Office laser"), 1, 9, 1, 1};
    ShowPrinterDlg(Preview(), kPrintSetupFlags);
    EXPECT_TRUE(Settings().bPrinterSelected);
    EXPECT_EQ(&Printers::Current(), office);
}

// The name has 33 characters. The printer is registered under it, yet the dialog's choice does not
// reach it.
TEST_F(PrinterDialogTest, NameLongerThanTheFieldIsNeverMadeCurrent) {
    Printer& longName =
        Printers::RegisterRecordingPrinter(QStringLiteral("A printer with a very long name 2"));
    answer = {true, longName.DeviceName(), 2, 9, 2, 1};
    ShowPrinterDlg(Preview(), kPrintSetupFlags);
    EXPECT_EQ(&Printers::Current(), office);
    // The office printer stays current and so takes the orientation and copies from the answer.
    // The dialog still counts as confirmed.
    EXPECT_EQ(office->Orientation(), 2);
    EXPECT_EQ(office->Copies(), 2);
    EXPECT_TRUE(Settings().bPrinterSelected);
}

TEST_F(PrinterDialogTest, RejectedSettingIsReportedAndNothingPrints) {
    FakeGrid grid = FakeGrid::Filled(5, 3);
    IPrinter host;
    Settings().objSourceGrid = &grid;  // a stand-in grid: set as SetSourceGrid does
    // The fourth field is the paper size, and the printer rejects -77 with error 380.
    answer = {true, QStringLiteral("OTHER"), 1, -77, 1, 1};
    EXPECT_NO_THROW(host.PrintReport(true));

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Unable to print\r\nError: 380 - ")))
        << messages[0].text.toStdString();
    // ShowPrinterDlg catches the error itself and leaves the selection flag false, so PrintReport
    // stops before it makes a status window.
    EXPECT_EQ(LogLines().at(0).section('\t', 1, 1),
              QStringLiteral("PrinterComponent.9006.ShowPrinterDlg"));
    EXPECT_FALSE(Settings().bPrinterSelected);
    EXPECT_EQ(Screen::MousePointer(), kPointerHourglass);  // left as it was set
    // The counter is used because Status() would itself ask Settings for the window.
    EXPECT_EQ(statusWindowsMade, 0);
    EXPECT_TRUE(office->RecordedPages().empty());
    EXPECT_TRUE(other->RecordedPages().empty());
}

// One host goes through both outcomes: a cancelled dialog ends the report before any status
// window, and a confirmed one then shows the window once.
TEST_F(PrinterDialogTest, PrintReportWithDialogCancelledPrintsNothing) {
    FakeGrid grid = FakeGrid::Filled(5, 3);
    IPrinter host;
    Settings().objSourceGrid = &grid;  // a stand-in grid: set as SetSourceGrid does
    answer.confirmed = false;
    host.PrintReport(true);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(statusWindowsMade, 0);
    // Asking the fake preview for its owner widget marks it as loaded, while only ShowModal raises
    // modalShows.
    EXPECT_TRUE(Preview().loaded);  // the dialog's owner is loaded, not shown
    EXPECT_EQ(Preview().modalShows, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(office->RecordedPages().empty());
    EXPECT_EQ(office->JobsEnded(), 0);

    // The name again differs from "Office laser" only in case. No onShow is set, so the status
    // window is shown but runs no job; the checks cover the showing and the mode, not pages.
    answer = {true, QStringLiteral("OFFICE LASER"), 1, 9, 1, 1};
    host.PrintReport(true);
    EXPECT_EQ(Status().modalShows, 1);
    EXPECT_FALSE(Settings().bPreviewMode);
}

}  // namespace
}  // namespace KOLVEPreview::testing

namespace KOLVEPreview::testing {
namespace {

// A PDF printer that cannot write its file: every failure is reported under
// the procedure that met it, and none reaches the caller.
TEST_F(EngineTest, UnwritablePdfPrinterNeverReachesTheCaller) {
    // The folders in this path do not exist, so the printer cannot create its file.
    Printer& printer = Printers::RegisterPdfPrinter(
        QStringLiteral("Broken PDF"), dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    Printers::SetCurrent(printer);
    FakeGrid grid = FakeGrid::Filled(5, 3);
    Settings().objSourceGrid = &grid;
    // A page number gives the printer something to draw besides the grid, so more than one
    // procedure can meet the failure. That is why the checks below do not fix the number of
    // messages.
    Settings().strPageNoPos = QStringLiteral("Bottom Right");
    Settings().strAction = QStringLiteral("print");
    CalculagePrintDataSettings();
    Settings().bPreviewMode = false;
    EXPECT_NO_THROW(PrintAllPages(Status().SData(), Status().pbSource()));

    ASSERT_FALSE(messages.empty());
    const std::vector<QString> lines = LogLines();
    // Each message must have its own log line. The loop relies on this, as it uses one index for
    // both lists.
    ASSERT_EQ(lines.size(), messages.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(messages[i].text.startsWith(QStringLiteral("Unable to print\r\nError: 482 - ")))
            << messages[i].text.toStdString();
        // Any procedure of module 9007 may be the source, since several of them draw on the
        // printer.
        EXPECT_TRUE(
            lines[i].section('\t', 1, 1).startsWith(QStringLiteral("PrinterComponent.9007.")));
    }
    EXPECT_FALSE(QFile::exists(printer.Target()));
}

}  // namespace
}  // namespace KOLVEPreview::testing

namespace KOLVEPreview::testing {
namespace {

// A direct print through the host, the status window running the job as its
// timer does: a grid and a printer that fail on purpose are each reported
// once, under the procedure that met the failure, and the host sees nothing.
TEST_F(EngineTest, FailuresInADirectPrintNeverReachTheHost) {
    // One row for each kind of failure. The text is only compared as a prefix, so a printer
    // error's description may vary, and sheets is checked only when the printer works.
    struct Case {
        const char* name;
        bool brokenPrinter;
        int rows;
        std::optional<int> failOnRow;
        QString pageNoPos;
        QString title;
        const char* text;
        const char* source;
        const char* number;
        size_t sheets;
    };
    const Case cases[] = {
        // 99 data rows make three Letter pages; row 50 fails on page 2.
        {"grid", false, 100, 50, QStringLiteral("Bottom Right"), QStringLiteral("Visits"),
         "Unable to print\r\nError: 9 - Subscript out of range", "PrinterComponent.9007.CopyGrid",
         "9", 3},
        // One page without page number or header: only the grid picture meets the printer.
        {"printer", true, 5, std::nullopt, QString(), QString(), "Unable to print\r\nError: 482 - ",
         "PrinterComponent.9007.SendDataToPrinter", "482", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages, log and printers are all cleared for each case; otherwise leftovers from the
        // grid case would break the counts of one in the printer case.
        messages.clear();
        QFile::remove(logPath);
        Printers::UnregisterAll();
        Printer& printer =
            c.brokenPrinter
                ? Printers::RegisterPdfPrinter(QStringLiteral("Broken PDF"),
                                               dir.filePath(QStringLiteral("missing/out.pdf")))
                : Printers::RegisterRecordingPrinter(QStringLiteral("Recorder"));
        Printers::SetCurrent(printer);
        // The grid is declared before the host, so it is destroyed after it; Settings holds only
        // its address.
        FakeGrid grid = FakeGrid::Filled(c.rows, 3);
        grid.failOnRow = c.failOnRow;

        IPrinter host;
        Settings().objSourceGrid = &grid;  // a stand-in grid: set as SetSourceGrid does
        Settings().strPageNoPos = c.pageNoPos;
        Settings().strTitle1 = c.title;
        // The fake window calls this from inside ShowModal, so the whole job has run by the time
        // PrintReport returns. Without it the window would close with nothing printed and no
        // failure to report.
        Status().onShow = [](FakePrintStatus& window) {
            CalculagePrintDataSettings();
            PrintAllPages(window.SData(), window.pbSource());
        };
        EXPECT_NO_THROW(host.PrintReport(false));

        // Exactly one message means that the failure was not reported again by the procedures
        // further up the call.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.startsWith(QLatin1String(c.text)))
            << messages[0].text.toStdString();
        const std::vector<QString> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].section('\t', 1, 1), QLatin1String(c.source));
        EXPECT_EQ(lines[0].section('\t', 2, 2), QLatin1String(c.number));
        // A broken PDF printer leaves no file behind. The recorder must hold all three sheets and
        // one ended job, even though row 50 failed.
        if (c.brokenPrinter) {
            EXPECT_FALSE(QFile::exists(printer.Target()));
        } else {
            EXPECT_EQ(printer.RecordedPages().size(), c.sheets);
            EXPECT_EQ(printer.JobsEnded(), 1);
        }
    }
}

}  // namespace
}  // namespace KOLVEPreview::testing
