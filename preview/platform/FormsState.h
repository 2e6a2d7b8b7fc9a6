// The per-thread state of the window half of the platform layer: the shown
// forms, the message-box handler and the one frozen widget. Part of the
// thread's print settings record in spirit; kept here so the platform layer
// needs nothing above it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/MessageBox.h"

namespace KOLVEPreview {

class Form;

struct FormsThreadState {
    std::vector<Form*> shown;  // visible forms, bottom to top
    MessageBoxHandler messageBoxHandler;
    QPointer<QWidget> frozen;
    bool frozenByUs = false;  // false: it was frozen already, leave it so
};

FormsThreadState& FormsState();

}  // namespace KOLVEPreview
