// Printing from the preview, Setup and Option, and a failure while a page is
// built.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "WindowsFixture.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {
namespace {

using PreviewPrintTest = WindowsTest;

// Answers the page selection dialog when it opens: 0 Cancel, 1 all pages,
// 2 the current page, 3 Escape.
void AnswerPageSelection(WindowsTest* test, frmPageSelection& dialog, int answer) {
    (void)test;
    // The answer is captured by value because this function returns before the timer fires. The
    // dialog is captured by reference and has to outlive the call. Call this before the click that
    // opens the dialog, since that click does not return until the dialog is closed.
    WhenShown([&dialog, answer] {
        // If another loop picked the timer up first, the clicks would go to a dialog that is not
        // open; this stops them.
        ASSERT_TRUE(dialog.IsShownModally());
        switch (answer) {
            case 0:
                QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
                break;
            case 1:
                QTest::mouseClick(&dialog.OKButton(), Qt::LeftButton);
                break;
            case 2:
                QTest::mouseClick(&dialog.opPageSelection2(), Qt::LeftButton);
                QTest::mouseClick(&dialog.OKButton(), Qt::LeftButton);
                break;
            default:
                QTest::keyClick(&dialog.OKButton(), Qt::Key_Escape);
                break;
        }
    });
}

TEST_F(PreviewPrintTest, AOnePageReportPrintsAtOnce) {
    MakeReport(5, 3);
    WithPreview([&](frmPreview& p) {
        // Command 0 prints. With a single page there is nothing to choose, so the job ends within
        // the click and the page selection dialog is not loaded.
        Click(p.cmdOperations(0));
        EXPECT_FALSE(PageSelection().IsLoaded());
        ASSERT_EQ(printer->JobsEnded(), 1);
        ASSERT_EQ(printer->RecordedPages().size(), 1u);
        const QStringList texts = TextsOf(printer->RecordedPages()[0]);
        EXPECT_TRUE(texts.contains("Page 1 of 1"));
        EXPECT_TRUE(texts.contains("r5c3"));
        // The printed grid is the preview's framed picture, at 1500.
        bool framed = false;
        // The frame is drawn after the cells, so the placed picture has to hold texts and end with
        // a rectangle.
        for (const DrawOp& op : printer->RecordedPages()[0].Operations()) {
            if (const auto* place = std::get_if<ops::Place>(&op)) {
                EXPECT_EQ(place->y, 1500);
                framed = !TextsOf(*place->picture).isEmpty() &&
                         std::holds_alternative<ops::Rect>(place->picture->Operations().back());
            }
        }
        EXPECT_TRUE(framed);
    });
}

// Opens the preview anew for each answer, goes to the given page and prints. A cancelled or
// escaped dialog must start no job, "all pages" must give one job with a sheet for each page, and
// "current page" one job with a single sheet.
TEST_F(PreviewPrintTest, ThePageSelectionAnswerDecidesWhatPrints) {
    MakeReport(130, 4);
    struct Case {
        const char* name;
        int answer;
        int page;  // the page on screen
        int jobs;
        bool allPages;
    };
    const Case cases[] = {
        {"cancelled", 0, 1, 0, false},
        {"escape", 3, 2, 0, false},
        {"all pages", 1, 2, 1, true},
        {"current page", 2, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->ClearRecordedPages();
        // Read after the clearing, so the difference taken below counts the jobs of this case
        // alone.
        const int jobsBefore = printer->JobsEnded();
        WithPreview([&](frmPreview& p) {
            // The preview opens on page 1, so page 3 takes two clicks and page 1 none.
            for (int i = 1; i < c.page; ++i) {
                Click(p.cmdMove(MoveButton::Next));
            }
            const int n = Settings().iTotalPages;
            // Queued inside the preview's loop but run by the dialog's, which starts with the
            // click on the next line.
            AnswerPageSelection(this, PageSelection(), c.answer);
            Click(p.cmdOperations(0));
            ASSERT_TRUE(p.IsLoaded());
            EXPECT_FALSE(PageSelection().IsLoaded());
            EXPECT_EQ(printer->JobsEnded() - jobsBefore, c.jobs);
            // The preview keeps showing its page.
            EXPECT_EQ(p.lbPageNo().text(), QStringLiteral("Page %1 of %2").arg(c.page).arg(n));
            const auto& sheets = printer->RecordedPages();
            if (c.jobs == 0) {
                EXPECT_TRUE(sheets.empty());
            } else if (c.allPages) {
                EXPECT_EQ(static_cast<int>(sheets.size()), n);
                EXPECT_FALSE(PrintStatus().IsLoaded());  // no progress window
            } else {
                ASSERT_EQ(sheets.size(), 1u);
                const QStringList texts = TextsOf(sheets[0]);
                EXPECT_TRUE(texts.contains(QStringLiteral("Page %1 of %2").arg(c.page).arg(n)));
                // The layout record of the page names its source row sSRow. Finding that row's
                // first cell, and not r1c1, shows that the sheet holds the body of this page and
                // not just its number.
                const DataInfoRec& r = Settings().DataInfo(c.page);
                EXPECT_TRUE(texts.contains(QStringLiteral("r%1c1").arg(r.sSRow)));
                EXPECT_FALSE(texts.contains("r1c1"));
            }
        });
    }
}

// Printing all pages must not change which page counts as current: the second print still has to
// give page 2, the one on screen.
TEST_F(PreviewPrintTest, CurrentPageAfterAllPagesPrintsThePageOnScreen) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        Click(p.cmdMove(MoveButton::Next));
        AnswerPageSelection(this, PageSelection(), 1);
        Click(p.cmdOperations(0));
        // Drops the sheets of the first job, so the size check below sees only those of the
        // second.
        printer->ClearRecordedPages();
        AnswerPageSelection(this, PageSelection(), 2);
        Click(p.cmdOperations(0));
        ASSERT_EQ(printer->RecordedPages().size(), 1u);
        const QStringList texts = TextsOf(printer->RecordedPages()[0]);
        const DataInfoRec& page2 = Settings().DataInfo(2);
        EXPECT_TRUE(texts.contains(QStringLiteral("r%1c1").arg(page2.sSRow)));
        EXPECT_TRUE(texts.contains(QStringLiteral("Page 2 of %1").arg(Settings().iTotalPages)));
    });
}

// Confirms the setup dialog with another orientation and follows what changes: the page count, the
// current page and the widths of sheet and view. The view mode stays as it was until the next
// activation.
TEST_F(PreviewPrintTest, SetupKeepsTheViewAndLaysTheReportOutAgain) {
    MakeReport(130, 4);
    answerSetup = [](const PrintSetupRequest& r) {
        PrintSetupAnswer a;
        a.confirmed = true;
        // Answers with the printer the request came with, so only the page layout changes.
        a.deviceName = r.deviceName;
        a.orientation = 2;
        a.paperSize = 1;
        a.copies = 1;
        a.duplex = 1;
        return a;
    };
    WithPreview([&](frmPreview& p) {
        const int portraitPages = Settings().iTotalPages;
        // Leaves the fitted view and page 1 first, so that the checks below can tell a kept view
        // and a reset page from the opening state.
        Click(p.cmdOperations(2));  // actual size
        Click(p.cmdMove(MoveButton::Next));
        Click(p.cmdOperations(1));
        ASSERT_TRUE(p.IsLoaded());
        ASSERT_EQ(setupRequests.size(), 1u);
        EXPECT_EQ(setupRequests[0].flags, 64);
        EXPECT_EQ(printer->Orientation(), 2);
        EXPECT_NE(Settings().iTotalPages, portraitPages);
        EXPECT_EQ(Settings().iCurrPage, 1);
        EXPECT_FALSE(p.FitToWindow());
        // Both the composed sheet and the view have to take the printer's new width; in actual
        // size they are equally wide.
        EXPECT_EQ(p.pbTempData().Width(), printer->Width());
        EXPECT_EQ(p.pbData().Width(), printer->Width());
        // The flag stays up after the command has laid the report out, which is why the next
        // activation does so again and then lowers it.
        EXPECT_TRUE(Settings().bRecalcPages);
        // The next activation lays out once more, in the fitted view.
        p.Activate();
        EXPECT_TRUE(p.FitToWindow());
        EXPECT_FALSE(Settings().bRecalcPages);
        EXPECT_EQ(Settings().iCurrPage, 1);
    });
}

// Opens the option dialog twice from page 2. Cancel leaves the record, the flag and the page
// alone; OK stores the new position and lays the report out again, which leads back to page 1.
TEST_F(PreviewPrintTest, OptionMovesThePageNumberOrChangesNothing) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        Click(p.cmdMove(MoveButton::Next));
        // Cancel after changing the controls: nothing changes.
        WhenShown([&] {
            frmPageSettings& d = PageSettings();
            EXPECT_TRUE(d.chkPageNo().isChecked());
            EXPECT_EQ(d.cbPageAlign().currentText(), "Bottom Right");
            // Entry 0 is "Top Left". Cancel only hides the dialog, so this choice is still in the
            // list at the second showing, although the record says "Bottom Right".
            d.cbPageAlign().setCurrentIndex(0);
            QTest::mouseClick(&d.cmdOption(1), Qt::LeftButton);
        });
        Click(p.cmdOperations(3));
        EXPECT_EQ(Settings().strPageNoPos, "Bottom Right");
        EXPECT_FALSE(Settings().bRecalcPages);
        EXPECT_EQ(Settings().iCurrPage, 2);

        // Confirmed: the page number moves, back on page 1.
        WhenShown([&] {
            frmPageSettings& d = PageSettings();
            EXPECT_EQ(d.cbPageAlign().currentText(), "Top Left");  // as left
            // Entry 1 is "Top Right", which OK writes to the record.
            d.cbPageAlign().setCurrentIndex(1);
            QTest::mouseClick(&d.cmdOption(0), Qt::LeftButton);
        });
        Click(p.cmdOperations(3));
        EXPECT_EQ(Settings().strPageNoPos, "Top Right");
        EXPECT_EQ(Settings().iCurrPage, 1);
        double x = 0, y = 0;
        const QString label = QStringLiteral("Page 1 of %1").arg(Settings().iTotalPages);
        // The label is searched for with page 1 in its text, so a sheet still showing page 2 would
        // fail here.
        ASSERT_TRUE(FindText(p.pbTempData().GetPicture(), label, &x, &y));
        EXPECT_EQ(x, p.pbTempData().ScaleWidth() - 1200);
        EXPECT_EQ(y, p.pbTempData().ScaleTop() + 100);
    });
}

// Escape differs from Cancel: it unloads the dialog, so the unticked box is lost and the second
// showing fills its controls from the unchanged record.
TEST_F(PreviewPrintTest, EscapeReloadsThePageSettingsFromTheRecord) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        WhenShown([&] {
            frmPageSettings& d = PageSettings();
            QTest::mouseClick(&d.chkPageNo(), Qt::LeftButton);  // untick
            QTest::keyClick(&d.cbPageAlign(), Qt::Key_Escape);
            // Checked right after the key press, still inside the queued body: the dialog is
            // unloaded by the time the key has been handled.
            EXPECT_FALSE(d.IsLoaded());
        });
        Click(p.cmdOperations(3));
        EXPECT_EQ(Settings().strPageNoPos, "Bottom Right");
        WhenShown([&] {
            frmPageSettings& d = PageSettings();
            EXPECT_TRUE(d.chkPageNo().isChecked());
            EXPECT_TRUE(d.cbPageAlign().isEnabled());
            EXPECT_EQ(d.cbPageAlign().currentText(), "Bottom Right");
            QTest::mouseClick(&d.cmdOption(1), Qt::LeftButton);
        });
        Click(p.cmdOperations(3));
    });
}

TEST_F(PreviewPrintTest, MenuItemsRunTheirCommands) {
    MakeReport(5, 3);
    WithPreview([&](frmPreview& p) {
        // The report has one page, so the menu prints it without a page selection dialog that
        // would wait for an answer.
        p.MenuPrint().trigger();
        EXPECT_EQ(printer->JobsEnded(), 1);

        p.MenuSetup().trigger();
        EXPECT_EQ(setupRequests.size(), 1u);
        // The fixture answers the setup request with a cancel, and the flag is up all the same.
        EXPECT_TRUE(Settings().bRecalcPages);

        bool optionShown = false;
        WhenShown([&] {
            // Kept in a variable and checked after the command, because an expectation inside a
            // body that never ran would fail nothing.
            optionShown = PageSettings().IsShownModally();
            QTest::mouseClick(&PageSettings().cmdOption(1), Qt::LeftButton);
        });
        p.MenuOption().trigger();
        EXPECT_TRUE(optionShown);
        EXPECT_TRUE(p.IsLoaded());
        EXPECT_TRUE(messages.empty());
    });
}

// Breaks the preview in three places: while a page is built, while it loads and while the page
// number is stepped. Each time ShowPreview has to return, with the preview unloaded, one message
// box shown and one line in the log that names the failing routine.
TEST_F(PreviewPrintTest, AFailureIsReportedOnceUnderItsSourceAndClosesThePreview) {
    QTemporaryDir dir;
    const QString log = dir.filePath("errors.log");
    struct Case {
        // The expected name in the log without its "PrinterComponent." prefix; the error is the
        // number shown in the message box.
        const char* source;
        const char* error;
        bool printerGoneBeforeOpening;
        // Run while the preview is shown; none: the load fails.
        std::function<void(frmPreview&)> whenShown;
    };
    const Case cases[] = {
        {"9003.CopyMorePagesA", "482", false,
         [](frmPreview& p) {
             Printers::UnregisterAll();
             Click(p.cmdMove(MoveButton::Next));
         }},
        {"9003.Load", "482", true, {}},
        // The page number is 16 bits wide: a step past 32767 overflows.
        {"9003.cmdButtonMoveControl", "6", false,
         [](frmPreview& p) {
             // The move adds 1, and 32768 does not fit into 16 signed bits, so error 6 is raised
             // before any page is built.
             Settings().iCurrPage = 32767;
             Click(p.cmdMove(MoveButton::Next));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Messages and log are emptied for each case, so that exactly one of each can be expected.
        messages.clear();
        QFile::remove(log);
        MakeReport(130, 4);
        component->SetErrorLogFile(log);
        if (c.printerGoneBeforeOpening) {
            Printers::UnregisterAll();
        }
        bool shown = false;
        // When the load fails the preview is never shown. A body queued for it would stay pending
        // beyond this pass of the loop, whose locals it refers to.
        if (c.whenShown) {
            WhenShown([&] {
                shown = true;
                c.whenShown(Preview());
            });
        }
        component->ShowPreview();  // returns normally
        EXPECT_EQ(shown, !c.printerGoneBeforeOpening);
        EXPECT_FALSE(Preview().IsLoaded());
        ASSERT_EQ(messages.size(), 1u);
        const QString head = QStringLiteral("Unable to show preview\r\nError: %1 - ").arg(c.error);
        EXPECT_TRUE(messages[0].text.startsWith(head)) << messages[0].text.toStdString();
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The line end after the last entry would give an empty part, which is skipped so that the
        // count is that of the entries.
        const QStringList lines =
            QString::fromLocal8Bit(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1);
        // Fields are separated by tabs and counted from 0, so this is the second one, the source.
        EXPECT_EQ(lines[0].section('\t', 1, 1), QStringLiteral("PrinterComponent.") + c.source);
        // Ready for the next case.
        Printers::UnregisterAll();
        printer = &Printers::RegisterRecordingPrinter(QStringLiteral("Recorder"));
        Printers::SetCurrent(*printer);
    }
}

// The printer dialog's report raises an activation when its message box
// closes; the window ignores it, so the command itself reports next, under
// its own name, and nothing runs under the activation's.
TEST_F(PreviewPrintTest, SetupWithAVanishedPrinterReportsTheDialogThenTheCommand) {
    QTemporaryDir dir;
    const QString log = dir.filePath("errors.log");
    MakeReport(130, 4);
    component->SetErrorLogFile(log);
    WithPreview([&](frmPreview& p) {
        // The printer goes while the preview is open, so loading succeeds and only the setup
        // command meets the failure.
        Printers::UnregisterAll();
        Click(p.cmdOperations(1));
        // The failed command has already closed the preview, so WithPreview finds nothing left to
        // close.
        EXPECT_FALSE(p.IsLoaded());
    });
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList sources;
    for (const QString& line :
         QString::fromLocal8Bit(file.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
        sources << line.section('\t', 1, 1);
    }
    // Joined into one string, the sources are checked for number and order at once: the dialog
    // first, then the command, and no third entry.
    EXPECT_EQ(sources.join(' ').toStdString(),
              "PrinterComponent.9006.ShowPrinterDlg PrinterComponent.9003.ShowPrintSetup");
    EXPECT_EQ(messages.size(), 2u);
    // Points the member at a registered printer again, as the one from SetUp was removed above.
    printer = &Printers::RegisterRecordingPrinter(QStringLiteral("Recorder"));
}

}  // namespace
}  // namespace KOLVEPreview::testing
