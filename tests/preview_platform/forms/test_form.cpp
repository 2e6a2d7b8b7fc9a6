// The form base: load and unload, modal showing, activation after a modal
// window closes, key preview, and failures inside handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"

using namespace KOLVEPreview;

namespace {

// A form that logs its events and then calls a hook the test may set. The log belongs to the form
// object and not to its widget, so it goes on through unloading and loading again, and counts
// cover the form's whole life.
class RecordingForm : public Form {
  public:
    explicit RecordingForm(bool keyPreview = false)
        : Form(FormDesign{"Recording", 3000, 1500, FormBorder::FixedDialog, false, false,
                          keyPreview}) {}

    std::vector<std::string> events;
    // Set anew by CreateControls at each load. After an unload it still points to the old button,
    // so read it only while the form is loaded.
    QPushButton* ok = nullptr;
    std::function<void()> onLoad, onActivate, onClick;
    // Takes the key code by reference: a hook that sets it to 0 keeps the key from the focused
    // control.
    std::function<void(int&)> onKey;
    bool cancelQueryUnload = false;
    std::vector<int> unhandled;

    // Compares the whole entry, so events logged with a number must be asked for with it, as in
    // "KeyDown 32".
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

  protected:
    void CreateControls(QWidget& client) override {
        ok = &AddCommandButton(client, "&OK", {60, 60, 1200, 375});
        // Connected through the form's On, which is what brings an exception from the hook to
        // OnUnhandledError instead of letting it out of click().
        On(*ok, &QPushButton::clicked, [this] {
            events.push_back("Click");
            if (onClick)
                onClick();
        });
    }
    void OnLoad() override {
        events.push_back("Load");
        if (onLoad)
            onLoad();
    }
    void OnActivate() override {
        // Logged before the hook runs, so a hook that counts "Activate" already finds its own call
        // included.
        events.push_back("Activate");
        if (onActivate)
            onActivate();
    }
    void OnResize() override { events.push_back("Resize"); }
    void OnKeyDown(int& keyCode, int) override {
        events.push_back("KeyDown " + std::to_string(keyCode));
        if (onKey)
            onKey(keyCode);
    }
    void OnQueryUnload(bool& cancel, int mode) override {
        events.push_back("QueryUnload " + std::to_string(mode));
        cancel = cancelQueryUnload;
    }
    void OnUnload(bool&) override { events.push_back("Unload"); }
    void OnUnhandledError(int number, const QString&) override { unhandled.push_back(number); }
};

// Puts the action off until the event loop runs again. ShowModal blocks its caller, so whatever is
// to happen during the showing is queued from onActivate and runs in the modal loop once that
// handler has returned.
void Soon(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

TEST(Form, LoadsOncePerLoadingAndUnloadDestroysTheWidget) {
    RecordingForm form;
    EXPECT_FALSE(form.IsLoaded());
    QPointer<QWidget> first = &form.Widget();  // any use loads
    form.Caption();
    EXPECT_EQ(form.Count("Load"), 1);
    EXPECT_EQ(form.ScaleWidth(), 3000);
    EXPECT_EQ(form.ScaleHeight(), 1500);

    EXPECT_TRUE(form.Unload());
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_EQ(form.Count("Unload"), 1);
    // Unload leaves the widget to a deferred deletion. No event loop runs in this test, so the
    // deletion has to be carried out by hand before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    form.SetCaption("again");  // loads afresh, with fresh controls
    EXPECT_EQ(form.Count("Load"), 2);
    EXPECT_EQ(form.ok->parentWidget(), form.WidgetIfLoaded());
}

TEST(Form, AFailedLoadReachesTheCallerAndLeavesTheFormUnloaded) {
    RecordingForm form;
    form.onLoad = [] { throw PlatformError(91, "no printer"); };
    try {
        form.ShowModal();
        ADD_FAILURE() << "the load's failure was lost";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.Number(), 91);
    }
    EXPECT_FALSE(form.IsLoaded());
    // The failure came before the form was shown, so it must not stay behind as the top form.
    EXPECT_EQ(TopForm(), nullptr);
    // Without the failing hook the same object loads normally: a failed load does not spoil the
    // form.
    form.onLoad = nullptr;
    form.Load();
    EXPECT_TRUE(form.IsLoaded());
}

TEST(Form, ShowModalReturnsWhenTheFormIsHiddenOrUnloaded) {
    RecordingForm form;
    form.onActivate = [&] { Soon([&] { form.Hide(); }); };
    form.ShowModal();
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_FALSE(form.IsVisible());
    ASSERT_GE(form.events.size(), 2u);
    EXPECT_EQ(form.events.front(), "Load");
    // Hiding logs nothing, so the activation is still the last event.
    EXPECT_EQ(form.events.back(), "Activate");

    // Shown again while loaded: no second load.
    form.onActivate = [&] { Soon([&] { form.Unload(); }); };
    form.ShowModal();
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_EQ(form.Count("Load"), 1);
    EXPECT_EQ(form.Count("Activate"), 2);
}

TEST(Form, ActivatesAgainWhenAModalWindowOverItCloses) {
    RecordingForm parent, child;
    // The box is answered here without any window being opened; the parent must be activated again
    // all the same.
    ScopedMessageBoxHandler answer([](const MessageBoxRequest&) { return msgbox::kOk; });
    child.onActivate = [&] { Soon([&] { child.Unload(); }); };
    // Counts the parent's activations: the first opens the child, the second, after the child
    // closed, asks for the message box, and the third, after the box, unloads the parent. That
    // makes the three expected below.
    int step = 0;
    parent.onActivate = [&] {
        switch (step++) {
            case 0:
                Soon([&] { child.ShowModal(); });
                break;  // a modal form
            case 1:
                Soon([&] { MsgBox("over the parent"); });
                break;  // a message box
            default:
                Soon([&] { parent.Unload(); });
        }
    };
    parent.ShowModal();
    EXPECT_EQ(parent.Count("Activate"), 3);
    EXPECT_EQ(child.Count("Activate"), 1);
    EXPECT_EQ(TopForm(), nullptr);
}

TEST(Form, KeyPreviewSeesKeysBeforeTheFocusedControl) {
    RecordingForm form(/*keyPreview=*/true);
    form.onKey = [&](int& keyCode) {
        if (keyCode == keys::kSpace)
            keyCode = 0;  // kept from the button: no click
        if (keyCode == keys::kEscape)
            form.Unload();
    };
    form.onActivate = [&] {
        Soon([&] {
            form.ok->setFocus();
            // Space goes first because Escape unloads the form and ends the showing.
            QTest::keyClick(form.ok, Qt::Key_Space);
            QTest::keyClick(form.ok, Qt::Key_Escape);
        });
    };
    form.ShowModal();
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_EQ(form.Count("KeyDown 32"), 1);  // once, though the button passes it on
    EXPECT_EQ(form.Count("KeyDown 27"), 1);
    EXPECT_EQ(form.Count("Click"), 0);

    // Without key preview the focused button has the key.
    RecordingForm plain;
    // Loads the form without showing it, which is enough for the button to take a key.
    plain.Widget();
    QTest::keyClick(plain.ok, Qt::Key_Space);
    EXPECT_EQ(plain.Count("Click"), 1);
    EXPECT_EQ(plain.Count("KeyDown 32"), 0);
}

TEST(Form, ClosingTheWindowAsksQueryUnloadWhichMayRefuse) {
    RecordingForm form;
    form.cancelQueryUnload = true;
    form.onActivate = [&] {
        Soon([&] {
            form.WidgetIfLoaded()->close();  // the user's close box
            EXPECT_TRUE(form.IsVisible());
            // The first close was refused and the form stayed visible; now the second may pass.
            // QueryUnload is thus asked twice while Unload, which follows only an accepted query,
            // comes once.
            form.cancelQueryUnload = false;
            form.WidgetIfLoaded()->close();
        });
    };
    form.ShowModal();
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_EQ(form.Count("QueryUnload 0"), 2);
    EXPECT_EQ(form.Count("Unload"), 1);
}

TEST(Form, AHandlerMayUnloadItsOwnFormAndGoOn) {
    RecordingForm form;
    QPointer<QPushButton> button;
    form.onClick = [&] {
        button = form.ok;
        // The old button is in the middle of its click here. Its deletion has to wait until the
        // handler is done, or the lines below would use a dead widget.
        form.Unload();
        form.Load();  // a fresh widget while the old one's click is running
        EXPECT_FALSE(button.isNull());
        button->setText("still here");
    };
    form.onActivate = [&] {
        // Only the first activation clicks, so a further one could not start the unload and reload
        // again.
        if (form.Count("Activate") == 1)
            Soon([&] { form.ok->click(); });
    };
    form.ShowModal();  // the unload ended the showing
    EXPECT_EQ(form.Count("Load"), 2);
    EXPECT_TRUE(form.IsLoaded());
    // Load made a new widget but did not show it, and ShowModal does not carry on with the new
    // one.
    EXPECT_FALSE(form.IsVisible());
    EXPECT_TRUE(button.isNull());  // deleted once its handler had returned
}

TEST(Form, FailuresInHandlersAreReportedNotThrown) {
    RecordingForm form;
    form.onClick = [] { throw PlatformError(482, "printer error"); };
    form.Widget();
    form.ok->click();
    form.onClick = [] { throw std::runtime_error("plain"); };
    form.ok->click();
    // A PlatformError keeps its own number; an exception without one is reported as 5.
    EXPECT_EQ(form.unhandled, (std::vector<int>{482, 5}));

    RecordingForm shown;
    shown.onActivate = [&] {
        Soon([&] {
            // Caught inside the queued action, because an exception must not travel through Qt's
            // event loop.
            try {
                shown.ShowModal();
                ADD_FAILURE() << "a form shown modally twice";
            } catch (const PlatformError& error) {
                EXPECT_EQ(error.Number(), 400);
            }
            // Ends the outer ShowModal, which would otherwise never return.
            shown.Hide();
        });
    };
    shown.ShowModal();
}

}  // namespace
