#include "platform/base/PlatformState.h"

#include <QCoreApplication>

#include "platform/base/UiThread.h"

namespace KOLVEPreview {

namespace {
thread_local PlatformState* tState = nullptr;

// Runs while the application object is destroyed, on its thread.
void ReleaseOnApplicationExit() {
    if (tState) {
        tState->ReleaseQtObjects();
    }
}
}  // namespace

PlatformState& PlatformState::ForThisThread() {
    if (PlatformState* borrowed = BorrowedPlatformState()) {
        return *borrowed;
    }
    return OfRunningThread();
}

PlatformState& PlatformState::OfRunningThread() {
    thread_local PlatformState state;
    return state;
}

PlatformState::PlatformState() {
    tState = this;
}

PlatformState::~PlatformState() {
    while (!slots_.empty()) {
        slots_.pop_back();
    }
    tState = nullptr;
}

void PlatformState::EnsureReleaseHook() {
    // The hook runs where the host's application ends, on the user-interface
    // thread, and releases that thread's own state; Qt's list of such hooks
    // is only touched there. The library's own thread releases it itself.
    if (!releaseHookSet && QCoreApplication::instance() && HostOwnsApplication() && IsUiThread()) {
        qAddPostRoutine(ReleaseOnApplicationExit);
        releaseHookSet = true;
    }
}

void PlatformState::ReleaseQtObjects() {
    releaseHookSet = false;
    // Newest first; the slots that are dropped go before the lasting ones
    // let go of their Qt objects.
    for (auto s = slots_.size(); s-- > 0;) {
        if (!slots_[s].release) {
            slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(s));
        }
    }
    for (auto s = slots_.size(); s-- > 0;) {
        slots_[s].release(slots_[s].object.get());
    }
    overrideCursorSet = false;
    mousePointer = 0;
}

}  // namespace KOLVEPreview
