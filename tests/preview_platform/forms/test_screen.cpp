/*
 * Checks that the screen's size is the primary screen's pixels at 15 twips each, and that the
 * mouse pointer, a state shared by the whole application, holds at most one override cursor, so a
 * test that sets it must put it back to 0.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/base/PlatformError.h"
#include "platform/forms/Screen.h"

using namespace KOLVEPreview;

TEST(Screen, SizeInTwipsOfThePrimaryScreen) {
    const QSize px = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(Screen::Width(), px.width() * 15.0);
    EXPECT_EQ(Screen::Height(), px.height() * 15.0);
}

TEST(Screen, HourglassIsAnApplicationWideOverride) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Screen::SetMousePointer(11);
    Screen::SetMousePointer(11);  // twice: still one override to take off
    EXPECT_EQ(Screen::MousePointer(), 11);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen::SetMousePointer(0);
    EXPECT_EQ(Screen::MousePointer(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Screen::SetMousePointer(0);  // nothing left to restore
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Screen, UnknownPointerIsRejected) {
    try {
        Screen::SetMousePointer(42);
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Number(), 380);
    }
    // The refused 42 changed nothing; this also relies on the test before having restored the
    // pointer.
    EXPECT_EQ(Screen::MousePointer(), 0);
}
