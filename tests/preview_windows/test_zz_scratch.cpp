/*
 * Walks the preview, setup, page selection and print status windows through two long scenarios and
 * prints their state to standard output. The test bodies hold no expectations, so the outcome has
 * to be read from the printed lines. Each step starts from the view, page and scroll position the
 * previous one left, so reordering steps changes what later lines mean.
 */
#include <QPushButton>
#include <QLabel>
#include "WindowsFixture.h"
#include "platform/Printers.h"
#include "platform/WindowUpdateLock.h"
namespace KOLVEPreview::testing {
namespace {
using Scratch = WindowsTest;
TEST_F(Scratch, SetupCancelledInActualSizeAfterScroll) {
    MakeReport(130, 4);
    WithPreview([&](frmPreview& p) {
        Click(p.cmdOperations(2));
        Click(p.cmdMove(2));
        // Both bars truncate: a horizontal maximum of 4320 gives 2160, which puts the page's left
        // at 60 - 2160 = -2100.
        p.HS().SetValue(p.HS().Max() / 2);
        p.VS().SetValue(p.VS().Max() / 3);
        std::printf("before: left %g top %g hs %d vs %d\n", p.pbData().Left(), p.pbData().Top(), p.HS().Value(), p.VS().Value());
        Click(p.cmdOperations(1));
        std::printf("after: fit %d page %d left %g top %g hs %d vs %d lock %p msgs %zu\n", p.FitToWindow(), Settings().iCurrPage, p.pbData().Left(), p.pbData().Top(), p.HS().Value(), p.VS().Value(), (void*)LockedWindow(), messages.size());
        p.SetWindowState(2);
        QCoreApplication::processEvents();
        std::printf("max: hsmax %d left %g\n", p.HS().Max(), p.pbData().Left());
        // This toggles the view, so the mode it lands in depends on the one setup left.
        Click(p.cmdOperations(2));
        std::printf("zoomin: fit %d w %g h %g base %g x %g\n", p.FitToWindow(), p.pbData().Width(), p.pbData().Height(), p.pbBase().ScaleWidth(), p.pbBase().ScaleHeight());
        bool shown=false;
        // Registered before the click, because Escape must be sent while the page selection is
        // showing.
        WhenShown([&]{ shown=true; QTest::keyClick(&PageSelection().OKButton(), Qt::Key_Escape);});
        Click(p.cmdOperations(0));
        std::printf("print-escape: shown %d jobs %d loaded %d msgs %zu ptr %d\n", shown, printer->JobsEnded(), p.IsLoaded(), messages.size(), p.MousePointer());
        p.MenuOption().trigger();
    });
}
TEST_F(Scratch, DirectPrintThenPreviewThenNavigate) {
    MakeReport(130, 4);
    // Fires the tick by hand instead of waiting out the one-second timer.
    WhenShown([&] { PrintStatus().Timer1_Timer(); });
    component->PrintReport(false);
    WithPreview([&](frmPreview& p) {
        std::printf("buttons %d%d%d%d label %s\n", p.cmdMove(0).isEnabled(), p.cmdMove(1).isEnabled(),p.cmdMove(2).isEnabled(),p.cmdMove(3).isEnabled(), qPrintable(p.lbPageNo().text()));
        Click(p.cmdMove(3));
        std::printf("last %d label %s msgs %zu\n", Settings().iCurrPage, qPrintable(p.lbPageNo().text()), messages.size());
    });
    // Prints again after the preview has moved to another page.
    WhenShown([&] { PrintStatus().Timer1_Timer(); });
    component->PrintReport(false);
    std::printf("second direct: jobs %d msgs %zu\n", printer->JobsEnded(), messages.size());
}
}
}
