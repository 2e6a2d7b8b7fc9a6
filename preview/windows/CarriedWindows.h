// The windows of a thread that is not the user-interface thread. Each holds
// the real window, which is made, used and destroyed on the user-interface
// thread; every member is carried there and waited for. The direct print is
// the exception: its pages are drawn on the calling thread, so prints of
// several threads run side by side while their status windows are shown by
// the user-interface thread.
#pragma once

#include "core/WindowInterfaces.h"

namespace KOLVEPreview {

WindowFactory CarriedWindowFactory();

}  // namespace KOLVEPreview
