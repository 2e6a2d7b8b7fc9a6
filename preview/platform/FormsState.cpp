#include "platform/FormsState.h"

#include "platform/PlatformState.h"

namespace KOLVEPreview {

namespace {
// Trivially destructible, so still readable while thread-local objects of
// other layers (which may hold forms) are destroyed.
thread_local FormsThreadState* tForms = nullptr;
}  // namespace

FormsThreadState::FormsThreadState() { tForms = this; }

FormsThreadState::~FormsThreadState() {
    if (tForms == this)
        tForms = nullptr;
}

FormsThreadState& FormsState() {
    return PlatformState::ForThisThread().Slot<FormsThreadState>();
}

FormsThreadState* FormsStateIfAlive() { return tForms; }

}  // namespace KOLVEPreview
