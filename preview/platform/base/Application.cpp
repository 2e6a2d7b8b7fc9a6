/*
 * Leaves the work to the user-interface thread's setup, which blocks until a QApplication is ready
 * or throws.
 */
#include "platform/base/Application.h"

#include "platform/base/UiThread.h"

namespace KOLVEPreview {

void EnsureApplication() {
    EnsureUiThread();
}

}  // namespace KOLVEPreview
