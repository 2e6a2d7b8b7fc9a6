// Message boxes, the redraw lock, the progress bar and the form's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/base/PlatformError.h"
#include "platform/forms/Controls.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ProgressBar.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowUpdateLock.h"

using namespace KOLVEPreview;

namespace {

// Runs the action at once and turns a PlatformError into its number, so one expectation can
// compare it. It gives 0 when nothing was thrown; an exception of another type passes through and
// fails the test.
int ErrorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error.Number();
    }
    return 0;
}

TEST(MsgBox, GoesThroughTheThreadsHandler) {
    std::vector<MessageBoxRequest> seen;
    {
        // Buttons and icon reach the handler as separate fields, so a plain comparison with kYesNo
        // works although the second call also asks for the question icon.
        ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
            seen.push_back(request);
            return request.buttons == msgbox::kYesNo ? msgbox::kNo : msgbox::kOk;
        });
        EXPECT_EQ(
            MsgBox("Unable to print\r\nError: 482 - x", msgbox::kInformation, "KOLVE Preview"),
            msgbox::kOk);
        EXPECT_EQ(MsgBox("Sure?", msgbox::kYesNo | msgbox::kQuestion), msgbox::kNo);
        // A style without such a button set, or an answer the box lacks.
        EXPECT_EQ(ErrorNumberOf([] { MsgBox("x", 6); }), 5);
        // While this second handler lives it answers instead of the outer one. Yes is no button of
        // an OK box, so MsgBox has to refuse the answer rather than hand it on.
        ScopedMessageBoxHandler wrong([](const MessageBoxRequest&) { return msgbox::kYes; });
        EXPECT_EQ(ErrorNumberOf([] { MsgBox("x", msgbox::kOkOnly); }), 5);
    }
    // Four calls but two records: style 6 fails before a handler is asked, and the last call went
    // to the inner handler.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Unable to print\r\nError: 482 - x");
    EXPECT_EQ(seen[0].icon, msgbox::kInformation);
    EXPECT_EQ(seen[0].buttons, msgbox::kOkOnly);
    EXPECT_EQ(seen[0].title, "KOLVE Preview");
    EXPECT_EQ(seen[1].icon, msgbox::kQuestion);
    // The second call gave no title, so the application's name stands in.
    EXPECT_EQ(seen[1].title, QCoreApplication::applicationName());
}

TEST(MsgBox, WithoutAHandlerOrDisplayWritesTheTextAndAnswersAtOnce) {
    // The tests run on the offscreen platform: nobody could click a box.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    // Each style is paired with the answer given when nobody can choose: OK where the box has it,
    // otherwise the declining button, No or Cancel.
    const struct {
        int style;
        int answer;
    } cases[] = {
        {msgbox::kOkOnly | msgbox::kInformation, msgbox::kOk},
        {msgbox::kOkCancel, msgbox::kOk},
        {msgbox::kYesNo | msgbox::kQuestion, msgbox::kNo},
        {msgbox::kRetryCancel, msgbox::kCancel},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const int answer = MsgBox("Unable to print\r\nError: 482 - x", c.style, "KOLVE Preview");
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.style;
        // The whole output is compared: title, colon, the text with its CR LF turned into " - ",
        // and one newline at the end.
        EXPECT_EQ(written, "KOLVE Preview: Unable to print - Error: 482 - x\n") << c.style;
    }
}

TEST(MsgBox, TheWindowIsAModalMessageBox) {
    // Naming the window function as the handler opens a real box even on the offscreen platform,
    // where MsgBox without a handler would only write the text.
    ScopedMessageBoxHandler window(ShowMessageBoxWindow);
    QString shownText;
    QTimer poll;
    poll.setInterval(5);
    // MsgBox does not return until the box is answered, so the click has to come from a timer that
    // fires inside the box's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so no later tick touches a box that is already closing.
        poll.stop();
        shownText = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    poll.start();
    EXPECT_EQ(MsgBox("line one\r\nline two", msgbox::kYesNo | msgbox::kExclamation, "Title"),
              msgbox::kYes);
    // The box gets a bare line feed where the caller wrote CR LF.
    EXPECT_EQ(shownText, "line one\nline two");
}

TEST(LockWindowUpdate, KeepsOneWidgetFrozenAtATime) {
    QWidget first, second, alreadyFrozen;
    LockWindowUpdate(&first);
    EXPECT_FALSE(first.updatesEnabled());
    EXPECT_EQ(LockedWindow(), &first);

    LockWindowUpdate(&second);  // unlocks the first
    EXPECT_TRUE(first.updatesEnabled());
    EXPECT_FALSE(second.updatesEnabled());

    // Locks are not counted: a second lock of the same widget adds nothing that a second unlock
    // would have to undo.
    LockWindowUpdate(&second);  // again: still locked; one unlock ends it
    LockWindowUpdate(nullptr);
    EXPECT_TRUE(second.updatesEnabled());
    EXPECT_EQ(LockedWindow(), nullptr);

    // Someone else's freeze is theirs to end.
    alreadyFrozen.setUpdatesEnabled(false);
    { WindowUpdateLock lock(alreadyFrozen); }
    // The guard found updates already off, so its end must not turn them on.
    EXPECT_FALSE(alreadyFrozen.updatesEnabled());

    {
        auto doomed = std::make_unique<QWidget>();
        WindowUpdateLock lock(*doomed);
        // The widget dies before its guard. The lock has to forget it here, or the guard's
        // destructor would work on a deleted widget.
        doomed.reset();
        EXPECT_EQ(LockedWindow(), nullptr);
    }
}

TEST(ProgressBar, KeepsItsRangeAndRejectsValuesOutsideIt) {
    ProgressBar bar;  // never shown
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    bar.SetValue(bar.Max() / 2);
    // The bar's own integer range may differ from Min and Max, so the test compares positions: 50
    // of 0 to 100 must be the middle of whatever range the widget uses.
    EXPECT_EQ(bar.value(), (bar.minimum() + bar.maximum()) / 2);
    bar.SetMax(10);  // the value moves inside
    EXPECT_EQ(bar.Value(), 10);

    // These run with a range of 0 to 10 and the value at 10, so each one breaks a single rule. Max
    // may not even equal Min.
    const std::vector<std::pair<const char*, std::function<void()>>> bad = {
        {"above Max", [&] { bar.SetValue(10.5); }},   {"below Min", [&] { bar.SetValue(-1); }},
        {"NaN", [&] { bar.SetValue(std::nan("")); }}, {"Max at Min", [&] { bar.SetMax(0); }},
        {"Min above Max", [&] { bar.SetMin(11); }},
    };
    for (const auto& [name, action] : bad)
        EXPECT_EQ(ErrorNumberOf(action), 380) << name;
    // A refused value leaves the earlier state as it was.
    EXPECT_EQ(bar.Value(), 10);
    EXPECT_EQ(bar.Max(), 10);
}

TEST(ScrollBar, TakesTheFormsTermsAndRejectsWhatABarCannotHold) {
    QWidget parent;
    ScrollBar& bar = AddScrollBar(parent, Qt::Horizontal, {0, 7920, 11175, 255});
    bar.SetMin(0);
    bar.SetMax(1200);
    bar.SetSmallChange(10);
    bar.SetLargeChange(48);
    int changes = 0;
    QObject::connect(&bar, &QScrollBar::valueChanged, [&] { ++changes; });
    bar.SetValue(300);
    EXPECT_EQ(bar.Value(), 300);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ErrorNumberOf([&] { bar.SetLargeChange(0); }), 380);
    EXPECT_EQ(ErrorNumberOf([&] { bar.SetValue(1201); }), 380);
    EXPECT_EQ(ErrorNumberOf([&] { bar.SetMax(40000); }), 380);
    // The refused 0 did not replace the 48 set before.
    EXPECT_EQ(bar.LargeChange(), 48);

    bar.SetMin(100);  // Min above Max: the bar runs the other way
    bar.SetMax(0);
    // With Min 100 and Max 0 the allowed values are still those between the two, and 80 reads back
    // as 80, not mirrored to 20.
    bar.SetValue(80);
    EXPECT_EQ(bar.Value(), 80);
}

TEST(Twips, WidgetsReadBackTheTwipsTheyWereGiven) {
    QWidget parent;
    QPushButton& button = AddCommandButton(parent, "&Zoom In", {2750, 50, 1090, 325});
    // 2750 is no multiple of 15: read back from pixel 183 it would be 2745. The widget therefore
    // has to remember the twips it was given.
    EXPECT_EQ(twips::Geometry(button), (TwipsRect{2750, 50, 1090, 325}));
    // Left is 2750 / 15 = 183.3, so 183; the right edge is 3840 / 15 = 256, which leaves a width
    // of 73.
    EXPECT_EQ(button.geometry(), QRect(183, 3, 73, 22));  // 15 twips a pixel, edges rounded
    twips::SetTop(button, 75);
    EXPECT_EQ(twips::Top(button), 75);
    // The remembered 2750 no longer fits the widget's place, so Left is worked out from the
    // pixels: 10 × 15 = 150.
    button.move(10, 10);  // moved otherwise: the pixels count
    EXPECT_EQ(twips::Left(button), 150);
    EXPECT_EQ(ErrorNumberOf([&] { twips::SetWidth(button, -1); }), 380);
}

TEST(Timer, RunsOnlyWhileEnabledWithAnInterval) {
    QObject owner;
    Timer& timer = *new Timer(&owner);
    EXPECT_FALSE(timer.isActive());  // no interval yet
    // A new timer counts as enabled, so the interval alone starts it.
    timer.SetInterval(1000);
    EXPECT_TRUE(timer.isActive());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(ErrorNumberOf([&] { timer.SetInterval(70000); }), 380);
    // The refused 70000 left the earlier interval in place.
    EXPECT_EQ(timer.Interval(), 1000);
}

}  // namespace
