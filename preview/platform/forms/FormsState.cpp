#include "platform/forms/FormsState.h"

#include <QCoreApplication>

#include "platform/base/PlatformState.h"
#include "platform/forms/Form.h"

namespace KOLVEPreview {

namespace {
// Trivially destructible, so still readable while thread-local objects of
// other layers (which may hold forms) are destroyed.
thread_local FormsThreadState* tForms = nullptr;
}  // namespace

FormsThreadState::FormsThreadState() {
    tForms = this;
}

// Runs when Qt goes away (or the thread ends): widgets must not outlive it.
FormsThreadState::~FormsThreadState() {
    if (tForms == this) {
        tForms = nullptr;
    }
    if (!QCoreApplication::instance()) {
        return;
    }
    for (const Discarded& old : discarded) {
        delete old.widget.data();
    }
    for (Form* form : std::vector<Form*>(loaded)) {
        form->ReleaseWidget();
    }
}

FormsThreadState& FormsState() {
    // Forms live on the user-interface thread, whichever thread's call made them.
    return PlatformState::OfRunningThread().Slot<FormsThreadState>();
}

FormsThreadState* FormsStateIfAlive() {
    return tForms;
}

}  // namespace KOLVEPreview
