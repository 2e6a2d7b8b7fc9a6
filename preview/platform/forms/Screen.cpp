/*
 * Reports the primary screen's size in twips, tells whether windows can be seen, and sets the
 * application-wide cursor. The pointer code is kept in the calling thread's PlatformState, while
 * the Qt cursor is changed on the user-interface thread. A flag in the same state records whether
 * an override set here is in force, which decides between setting, changing and restoring it.
 */
#include "platform/forms/Screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/base/Application.h"
#include "platform/base/PlatformError.h"
#include "platform/base/PlatformState.h"
#include "platform/base/UiThread.h"
#include "platform/forms/Twips.h"

namespace KOLVEPreview {

namespace {

QSize PrimarySize() {
    // The cast also fails for a null instance or an application without a GUI. Both then get the
    // fixed size, which reads as 28800 x 16200 twips.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return screen->geometry().size();
        }
    }
    return QSize(1920, 1080);
}

// The Qt cursor of a pointer code; false for codes that have none.
bool CursorOf(int pointer, Qt::CursorShape& shape) {
    // kPointerDefault has no case and gives false like an unknown code, so SetMousePointer tests
    // for it before calling. On false, shape is left untouched.
    switch (pointer) {
        case kPointerArrow:
            shape = Qt::ArrowCursor;
            return true;
        case kPointerCross:
            shape = Qt::CrossCursor;
            return true;
        case kPointerIBeam:
            shape = Qt::IBeamCursor;
            return true;
        case kPointerSizeAll:
            shape = Qt::SizeAllCursor;
            return true;
        case kPointerSizeNESW:
            shape = Qt::SizeBDiagCursor;
            return true;
        case kPointerSizeNS:
            shape = Qt::SizeVerCursor;
            return true;
        case kPointerSizeNWSE:
            shape = Qt::SizeFDiagCursor;
            return true;
        case kPointerSizeWE:
            shape = Qt::SizeHorCursor;
            return true;
        case kPointerUpArrow:
            shape = Qt::UpArrowCursor;
            return true;
        case kPointerHourglass:
            shape = Qt::WaitCursor;
            return true;
        case kPointerNoDrop:
            shape = Qt::ForbiddenCursor;
            return true;
        case kPointerArrowHourglass:
            shape = Qt::BusyCursor;
            return true;
        case kPointerArrowQuestion:
            shape = Qt::WhatsThisCursor;
            return true;
        case kPointerSizeAllArrows:
            shape = Qt::SizeAllCursor;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Screen::WindowsAreSeen() {
    // The platform name is settled when the application starts, so the application has to exist
    // before the name is compared.
    EnsureApplication();
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

double Screen::Width() {
    return PixelsToTwips(PrimarySize().width());
}

double Screen::Height() {
    return PixelsToTwips(PrimarySize().height());
}

int Screen::MousePointer() {
    return PlatformState::ForThisThread().mousePointer;
}

void Screen::SetMousePointer(int pointer) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Thrown before anything is stored, so a rejected code, such as 4, leaves the earlier pointer
    // in place.
    if (pointer != kPointerDefault && !CursorOf(pointer, shape)) {
        throw PlatformError(kErrInvalidPropertyValue,
                            QString("Invalid property value: MousePointer %1").arg(pointer));
    }
    PlatformState& state = PlatformState::ForThisThread();
    // Stored even when no GUI application exists, so MousePointer still returns what this thread
    // set.
    state.mousePointer = pointer;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;  // no windows, nothing to show it on
    }
    // The cursor is the application's: set on its thread.
    RunOnUiThread([&] {
        // One override of ours at most: replace it, or take it off for 0.
        if (pointer == kPointerDefault) {
            // Without the flag, setting 0 twice would take an override off Qt's stack that was not
            // put there by this method.
            if (state.overrideCursorSet) {
                QGuiApplication::restoreOverrideCursor();
                state.overrideCursorSet = false;
            }
        } else if (state.overrideCursorSet) {
            // Qt keeps overrides on a stack. Changing the top one keeps it at a single entry:
            // codes 11, 2, 0 set, change and restore, and a single restore is enough.
            QGuiApplication::changeOverrideCursor(QCursor(shape));
        } else {
            QGuiApplication::setOverrideCursor(QCursor(shape));
            state.overrideCursorSet = true;
            state.EnsureReleaseHook();
        }
    });
}

}  // namespace KOLVEPreview
