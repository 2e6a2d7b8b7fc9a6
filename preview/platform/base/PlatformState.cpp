#include "platform/base/PlatformState.h"

#include <QCoreApplication>

#include "platform/base/UiThread.h"
#include "platform/draw/TextMetrics.h"
#include "platform/print/Printer.h"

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

PlatformState::PlatformState() : fonts(std::make_unique<FontCache>()) {
    tState = this;
}

PlatformState::~PlatformState() {
    while (!slots_.empty()) {
        slots_.pop_back();
    }
    printers.clear();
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
    while (!slots_.empty()) {
        slots_.pop_back();
    }
    for (auto& printer : printers) {
        printer->KillDoc();
    }
    fonts->Clear();
    overrideCursorSet = false;
    mousePointer = 0;
}

}  // namespace KOLVEPreview
