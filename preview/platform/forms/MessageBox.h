// The platform layer's message boxes are the public ones.
#pragma once

#include <KOLVEPreview/MessageBox.h>

namespace KOLVEPreview {

// The modal box itself, over the topmost form, on any platform: what MsgBox
// shows without a handler where there is a display. Tests drive it on the
// offscreen platform by putting it as the handler.
int ShowMessageBoxWindow(const MessageBoxRequest& request);

}  // namespace KOLVEPreview
