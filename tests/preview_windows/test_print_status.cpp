// The print status window of a direct print.
#include <KOLVEPreview/HostSettings.h>

#include <QLabel>
#include <QTimer>

#include "WindowsFixture.h"

namespace KOLVEPreview::testing {
namespace {

using PrintStatusTest = WindowsTest;

// Records every caption the status label shows while the job lets messages
// through.
struct CaptionRecorder {
    explicit CaptionRecorder(frmPrintStatus& window) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, &window] {
            if (!window.IsLoaded()) {
                return;
            }
            const QString text = window.lblStatus().text();
            if (captions.isEmpty() || captions.back() != text) {
                captions << text;
            }
        });
        timer.start();
    }
    QTimer timer;
    QStringList captions;
};

TEST_F(PrintStatusTest, WithNoWindowToSeeTheJobStartsAtOnceAndPrintsAOnePageReport) {
    MakeReport(5, 3);
    frmPrintStatus& status = PrintStatus();
    std::unique_ptr<CaptionRecorder> recorder;
    QTimer turns;
    int turnsBeforeTheJob = 0;
    bool startTimerRan = false;
    bool startTimerFired = false;
    WhenShown([&] {
        // Opened, waiting; on the offscreen platform the start timer, which
        // only lets the window paint, is not used and nothing ticks it.
        EXPECT_EQ(status.Caption(), "Printer Status");
        EXPECT_EQ(status.lblStatus().text(), "Loading Please Wait ....");
        EXPECT_TRUE(status.PrintPending());
        EXPECT_FALSE(status.Timer1().Enabled());
        EXPECT_EQ(status.Timer1().Interval(), 1000);
        EXPECT_FALSE(printer->JobActive());
        EXPECT_EQ(printer->JobsEnded(), 0);
        recorder = std::make_unique<CaptionRecorder>(status);
        QObject::connect(&status.Timer1(), &QTimer::timeout, [&] { startTimerFired = true; });
        // A job that waited for any timer would let the event loop turn many
        // times first, and this zero-interval tick with it.
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (status.IsLoaded() && status.Timer1().isActive()) {
                startTimerRan = true;
            }
            if (!printer->JobActive() && printer->JobsEnded() == 0) {
                ++turnsBeforeTheJob;
            } else {
                turns.stop();
            }
        });
        turns.start(0);
    });
    component->PrintReport(false);
    EXPECT_FALSE(startTimerRan);
    EXPECT_FALSE(startTimerFired);
    EXPECT_LE(turnsBeforeTheJob, 2);
    EXPECT_FALSE(status.IsLoaded());
    EXPECT_EQ(printer->JobsEnded(), 1);
    ASSERT_EQ(printer->SheetsPrinted(), 1);
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->captions.contains("Page 1 of 1 is Printing"));
    const QStringList texts = TextsOf(printer->RecordedPages().at(0));
    EXPECT_TRUE(texts.contains("Page 1 of 1"));
    EXPECT_TRUE(texts.contains("r5c3"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintStatusTest, ASilentPrintShowsNothingAndPrints) {
    MakeReport(130, 4);
    // Looks at the window each time the job lets messages through.
    bool looked = false;
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        looked = true;
        shown = shown || PrintStatus().IsVisible();
    });
    watch.start();
    SetSilentPrint(true);
    component->PrintReport(false);
    SetSilentPrint(false);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(PrintStatus().IsLoaded());
    EXPECT_EQ(printer->JobsEnded(), 1);
    EXPECT_EQ(printer->SheetsPrinted(), Settings().iTotalPages);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintStatusTest, AReportOfSeveralPagesShowsEachPage) {
    MakeReport(130, 4);
    frmPrintStatus& status = PrintStatus();
    std::unique_ptr<CaptionRecorder> recorder;
    WhenShown([&] {
        recorder = std::make_unique<CaptionRecorder>(status);
        status.Timer1_Timer();
        status.Timer1_Timer();  // a second tick finds the job taken
    });
    component->PrintReport(false);
    const int n = Settings().iTotalPages;
    ASSERT_GE(n, 3);
    EXPECT_EQ(printer->JobsEnded(), 1);
    EXPECT_EQ(printer->SheetsPrinted(), n);
    QStringList expected;
    for (int i = 1; i <= n; ++i) {
        expected << QStringLiteral("Page %1 of %2").arg(i).arg(n);
    }
    for (const QString& caption : expected) {
        EXPECT_TRUE(recorder->captions.contains(caption)) << caption.toStdString();
    }
}

TEST_F(PrintStatusTest, ACutThatYieldsOnePageGoesThroughThePagePrinter) {
    // One data row taller than the page: the rows are cut, into one page.
    MakeReport(1, 3);
    grid->SetRowHeight(1, 14000);
    frmPrintStatus& status = PrintStatus();
    std::unique_ptr<CaptionRecorder> recorder;
    WhenShown([&] {
        recorder = std::make_unique<CaptionRecorder>(status);
        status.Timer1_Timer();
    });
    component->PrintReport(false);
    ASSERT_NE(Settings().iLayoutMode, 2);
    ASSERT_EQ(Settings().iTotalPages, 1);
    EXPECT_TRUE(recorder->captions.contains("Page 1 of 1"));
    EXPECT_FALSE(recorder->captions.contains("Page 1 of 1 is Printing"));
    EXPECT_EQ(printer->JobsEnded(), 1);
    EXPECT_EQ(printer->SheetsPrinted(), 1);
}

TEST_F(PrintStatusTest, EscapeBeforeTheFirstTickPrintsNothing) {
    MakeReport(5, 3);
    frmPrintStatus& status = PrintStatus();
    WhenShown([&] { QTest::keyClick(&status.Widget(), Qt::Key_Escape); });
    component->PrintReport(false);
    EXPECT_FALSE(status.IsLoaded());
    // Long enough for the timer, had it survived.
    QTest::qWait(1200);
    EXPECT_EQ(printer->JobsEnded(), 0);
    EXPECT_FALSE(printer->JobActive());
}

TEST_F(PrintStatusTest, EscapeDuringTheJobLetsItFinish) {
    MakeReport(130, 4);
    frmPrintStatus& status = PrintStatus();
    WhenShown([&] {
        // Pressed while the job lets messages through after a page.
        QTimer::singleShot(0, [&] { QTest::keyClick(&status.Widget(), Qt::Key_Escape); });
        status.Timer1_Timer();
    });
    component->PrintReport(false);
    EXPECT_FALSE(status.IsLoaded());
    EXPECT_EQ(printer->JobsEnded(), 1);
    EXPECT_EQ(printer->SheetsPrinted(), Settings().iTotalPages);
}

TEST_F(PrintStatusTest, ThePrintStartsByItself) {
    MakeReport(5, 3);
    component->PrintReport(false);
    EXPECT_EQ(printer->JobsEnded(), 1);
    EXPECT_FALSE(PrintStatus().IsLoaded());
    // The layout step loaded the preview, which stays loaded and hidden.
    EXPECT_TRUE(Preview().IsLoaded());
    EXPECT_FALSE(Preview().IsVisible());
}

}  // namespace
}  // namespace KOLVEPreview::testing
