/*
 * Freezes the painting of one widget at a time and notes whether updates were switched off here,
 * so that unlocking leaves an already frozen widget as it was.
 */
#include "platform/forms/WindowUpdateLock.h"

#include "platform/forms/FormsState.h"

namespace KOLVEPreview {

bool LockWindowUpdate(QWidget* widget) {
    FormsThreadState& state = FormsState();
    // A deleted widget reads as null through the QPointer, so unlocking after its deletion ends
    // here.
    if (state.frozen == widget) {
        return true;
    }
    if (state.frozen && state.frozenByUs) {
        state.frozen->setUpdatesEnabled(true);
    }
    state.frozen = widget;
    state.frozenByUs = false;
    if (widget && !widget->testAttribute(Qt::WA_ForceUpdatesDisabled)) {
        widget->setUpdatesEnabled(false);
        state.frozenByUs = true;
    }
    return true;
}

QWidget* LockedWindow() {
    return FormsState().frozen;
}

}  // namespace KOLVEPreview
