// Freezing a widget's redrawing. At most one widget of a thread is frozen:
// locking another first unlocks the previous, and unlocking (null) ends
// whichever lock there is, so an inner lock's unlock also ends an outer one.
#pragma once

class QWidget;

namespace KOLVEPreview {

// Freezes widget (null: unlocks). Always succeeds; returns true.
bool LockWindowUpdate(QWidget* widget);
// The frozen widget of this thread, or null.
QWidget* LockedWindow();

// Locks a widget for a scope and unlocks at its end.
class WindowUpdateLock {
  public:
    explicit WindowUpdateLock(QWidget& widget) { LockWindowUpdate(&widget); }
    ~WindowUpdateLock() { LockWindowUpdate(nullptr); }
    WindowUpdateLock(const WindowUpdateLock&) = delete;
    WindowUpdateLock& operator=(const WindowUpdateLock&) = delete;
};

}  // namespace KOLVEPreview
