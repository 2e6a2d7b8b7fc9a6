/*
 * Chooses which set of windows a thread gets: the real forms on the user-interface thread, the
 * carried wrappers elsewhere. EnsurePreviewWindows registers only when the settings hold no
 * factory yet, so repeated calls change nothing.
 */
#include "windows/WindowRegistration.h"

#include "core/PrintControlVariables.h"
#include "platform/base/UiThread.h"
#include "windows/CarriedWindows.h"
#include "windows/frmPageSelection.h"
#include "windows/frmPageSettings.h"
#include "windows/frmPreview.h"
#include "windows/frmPrintStatus.h"

namespace KOLVEPreview {

// The lambdas build each form directly on the thread that calls them, so this set suits only the
// user-interface thread.
WindowFactory PreviewWindowFactory() {
    WindowFactory factory;
    factory.makePreview = [] { return std::make_unique<frmPreview>(); };
    factory.makePageSettings = [] { return std::make_unique<frmPageSettings>(); };
    factory.makePageSelection = [] { return std::make_unique<frmPageSelection>(); };
    factory.makePrintStatus = [] { return std::make_unique<frmPrintStatus>(); };
    return factory;
}

void RegisterPreviewWindows() {
    // Off the user-interface thread the windows are carried there.
    RegisterWindowFactory(IsUiThread() ? PreviewWindowFactory() : CarriedWindowFactory());
}

void EnsurePreviewWindows() {
    if (!Settings().HasWindowFactory()) {
        RegisterPreviewWindows();
    }
}

}  // namespace KOLVEPreview
