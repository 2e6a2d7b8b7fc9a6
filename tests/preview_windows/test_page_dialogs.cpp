// The page number settings and page selection dialogs on their own.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "WindowsFixture.h"

namespace KOLVEPreview::testing {
namespace {

using PageDialogsTest = WindowsTest;

// Qt's fonts are larger than the designs': the small labels and the check
// box are wide enough for their texts and a line of their font high, so no
// caption is cut ("Page Nc") and no descender lost.
TEST_F(PageDialogsTest, SmallCaptionsHaveRoomAtQtsFont) {
    MakeReport(130, 4);
    struct Case {
        const char* name;
        std::function<QWidget&()> control;
        // QWidget has no setText, so each case brings a setter for its own control type beside the
        // plain widget that is measured.
        std::function<void(const QString&)> setText;
        QStringList texts;
    };
    const Case cases[] = {
        {"lbPageNo",
         [&]() -> QWidget& { return Preview().lbPageNo(); },
         [&](const QString& t) { Preview().lbPageNo().setText(t); },
         {"Page 1 of 1", "Page 99 of 99"}},
        {"lblStatus",
         [&]() -> QWidget& { return PrintStatus().lblStatus(); },
         [&](const QString& t) { PrintStatus().lblStatus().setText(t); },
         {"Loading Please Wait ....", "Page 12 of 40", "Page 1 of 1 is Printing"}},
        {"chkPageNo",
         [&]() -> QWidget& { return PageSettings().chkPageNo(); },
         [&](const QString& t) { PageSettings().chkPageNo().setText(t); },
         {"Page No"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& text : c.texts) {
            SCOPED_TRACE(text.toStdString());
            c.setText(text);
            QWidget& control = c.control();
            // The size hint follows the text just set, so the comparison is made anew for each
            // sample text.
            EXPECT_GE(control.width(), control.sizeHint().width());
            EXPECT_GE(control.height(), control.fontMetrics().height());
        }
    }
    SavePng(PageSettings().Widget(), QStringLiteral("page-settings"));
    // The page label still ends above the viewport.
    EXPECT_LE(twips::Top(Preview().lbPageNo()) + twips::Height(Preview().lbPageNo()),
              Preview().pbBase().Top());
}

// The dialog fills its controls from strPageNoPos when it loads. An empty position leaves the box
// unticked and the list disabled at its first entry. The lookup is case-sensitive: "bottom right"
// counts as a position and ticks the box, but matches no entry, so the list shows "Top Left".
TEST_F(PageDialogsTest, PageSettingsOpenFromTheStoredPosition) {
    struct Case {
        const char* stored;
        bool ticked;
        const char* selected;
    };
    for (const Case& c : {Case{"", false, "Top Left"}, Case{"Bottom Right", true, "Bottom Right"},
                          Case{"bottom right", true, "Top Left"}}) {
        SCOPED_TRACE(c.stored);
        Settings().strPageNoPos = c.stored;
        // Raised beforehand so that the check inside the dialog proves that opening it lowers the
        // flag.
        Settings().bRecalcPages = true;
        frmPageSettings& d = PageSettings();
        WhenShown([&] {
            EXPECT_EQ(d.Caption(), "Printer Option");
            EXPECT_EQ(d.chkPageNo().isChecked(), c.ticked);
            EXPECT_EQ(d.cbPageAlign().isEnabled(), c.ticked);
            EXPECT_EQ(d.cbPageAlign().currentText(), c.selected);
            EXPECT_EQ(d.cbPageAlign().count(), 4);
            EXPECT_FALSE(Settings().bRecalcPages);
            // Escape unloads the dialog, so the next case loads its controls afresh from the
            // position stored then.
            QTest::keyClick(&d.chkPageNo(), Qt::Key_Escape);
        });
        d.ShowModal();
        EXPECT_FALSE(d.IsLoaded());
    }
}

// Shows one dialog three times without unloading it. OK, cmdOption(0), writes the controls to the
// record; Cancel, cmdOption(1), does not. Both only hide the window, so the controls carry over
// from one showing to the next, whatever the record says.
TEST_F(PageDialogsTest, PageSettingsOkStoresTheChoiceAndCancelKeepsTheControls) {
    Settings().strPageNoPos = "Bottom Right";
    frmPageSettings& d = PageSettings();
    // OK unticked: no page number.
    WhenShown([&] {
        // The stored position had the box ticked, so this click unticks it, and OK then stores an
        // empty position.
        QTest::mouseClick(&d.chkPageNo(), Qt::LeftButton);
        EXPECT_FALSE(d.cbPageAlign().isEnabled());
        QTest::mouseClick(&d.cmdOption(0), Qt::LeftButton);
    });
    d.ShowModal();
    EXPECT_EQ(Settings().strPageNoPos, "");
    EXPECT_TRUE(Settings().bRecalcPages);
    EXPECT_TRUE(d.IsLoaded());  // hidden, not unloaded
    EXPECT_FALSE(d.IsVisible());

    // Cancel after ticking: the record stays, the next showing shows the tick.
    WhenShown([&] {
        // The first showing left the box unticked, so this click ticks it.
        QTest::mouseClick(&d.chkPageNo(), Qt::LeftButton);
        QTest::mouseClick(&d.cmdOption(1), Qt::LeftButton);
    });
    d.ShowModal();
    EXPECT_EQ(Settings().strPageNoPos, "");
    // OK had raised the flag in the first showing; after a cancelled showing it is down, so the
    // caller sees nothing to lay out again.
    EXPECT_FALSE(Settings().bRecalcPages);
    WhenShown([&] {
        // The record is still empty here, so the tick can only come from the controls kept since
        // the cancelled showing.
        EXPECT_TRUE(d.chkPageNo().isChecked());
        QTest::mouseClick(&d.cmdOption(1), Qt::LeftButton);
    });
    d.ShowModal();
}

// Each way of leaving the dialog has to write its answer to iPageSelection: 1 for OK with the
// first option, 2 for OK with the second, and 0 for Cancel, Escape and closing the window.
TEST_F(PageDialogsTest, PageSelectionAnswers) {
    struct Case {
        const char* name;
        std::function<void(frmPageSelection&)> act;
        qint16 answer;
    };
    const Case cases[] = {
        {"OK untouched",
         [](frmPageSelection& d) { QTest::mouseClick(&d.OKButton(), Qt::LeftButton); }, 1},
        {"current page",
         [](frmPageSelection& d) {
             QTest::mouseClick(&d.opPageSelection2(), Qt::LeftButton);
             QTest::mouseClick(&d.OKButton(), Qt::LeftButton);
         },
         2},
        {"cancel",
         [](frmPageSelection& d) { QTest::mouseClick(&d.CancelButton(), Qt::LeftButton); }, 0},
        {"escape",
         [](frmPageSelection& d) { QTest::keyClick(&d.opPageSelection1(), Qt::Key_Escape); }, 0},
        {"closed", [](frmPageSelection& d) { d.Widget().close(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No answer is 7, so a way out that forgot to write the setting would be noticed.
        Settings().iPageSelection = 7;
        Settings().bRecalcPages = true;
        frmPageSelection& d = PageSelection();
        WhenShown([&] {
            EXPECT_EQ(d.Caption(), "Page Selection");
            // The case after "current page" shows that the second option is not remembered, as
            // each way out unloads the dialog.
            EXPECT_TRUE(d.opPageSelection1().isChecked());  // every showing
            EXPECT_EQ(d.Widget().focusWidget(), &d.OKButton());
            EXPECT_FALSE(Settings().bRecalcPages);
            c.act(d);
        });
        d.ShowModal();
        EXPECT_FALSE(d.IsLoaded());
        EXPECT_EQ(Settings().iPageSelection, c.answer);
    }
}

TEST_F(PageDialogsTest, PageSelectionTabOrder) {
    frmPageSelection& d = PageSelection();
    WhenShown([&] {
        // Cancel, OK, then the option group.
        QWidget* order[] = {&d.CancelButton(), &d.OKButton(), &d.opPageSelection1(),
                            &d.opPageSelection2()};
        // Compares three neighbouring pairs of the four controls; what follows the last option is
        // left open.
        for (int i = 0; i + 1 < 4; ++i) {
            EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1])
                << i << " " << order[i]->nextInFocusChain()->metaObject()->className();
        }
        QTest::mouseClick(&d.CancelButton(), Qt::LeftButton);
    });
    d.ShowModal();
}

}  // namespace
}  // namespace KOLVEPreview::testing
