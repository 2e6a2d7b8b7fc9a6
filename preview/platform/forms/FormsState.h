// The window half's part of the platform layer's per-thread state: the shown
// forms and the one frozen widget. They belong to the thread the forms live
// on, the user-interface thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/forms/MessageBox.h"

namespace KOLVEPreview {

class Form;

struct FormsThreadState {
    FormsThreadState();
    ~FormsThreadState();
    FormsThreadState(const FormsThreadState&) = delete;
    FormsThreadState& operator=(const FormsThreadState&) = delete;

    std::vector<Form*> shown;   // visible forms, bottom to top
    std::vector<Form*> loaded;  // their widgets go when Qt goes
    // Widgets of unloaded forms, with the modal depth they were unloaded at:
    // deleted when the modal loop of that depth has returned (a handler of
    // theirs may be running until then).
    struct Discarded {
        QPointer<QWidget> widget;
        int depth;
    };
    std::vector<Discarded> discarded;
    int modalDepth = 0;
    QPointer<QWidget> frozen;
    bool frozenByUs = false;  // false: it was frozen already, leave it so
};

FormsThreadState& FormsState();
// Null once the thread's state is gone (objects destroyed at thread exit).
FormsThreadState* FormsStateIfAlive();

}  // namespace KOLVEPreview
