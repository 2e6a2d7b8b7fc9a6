#include "windows/WindowRegistration.h"

#include "windows/frmPageSelection.h"
#include "windows/frmPageSettings.h"
#include "windows/frmPreview.h"
#include "windows/frmPrintStatus.h"

namespace KOLVEPreview {

WindowFactory PreviewWindowFactory() {
    WindowFactory factory;
    factory.makePreview = [] { return std::make_unique<frmPreview>(); };
    factory.makePageSettings = [] { return std::make_unique<frmPageSettings>(); };
    factory.makePageSelection = [] { return std::make_unique<frmPageSelection>(); };
    factory.makePrintStatus = [] { return std::make_unique<frmPrintStatus>(); };
    return factory;
}

void RegisterPreviewWindows() {
    RegisterWindowFactory(PreviewWindowFactory());
}

namespace {

// Hosts use IPrinter alone and expect its windows to be there: register them
// for the thread that loads the library (the host's user-interface thread).
// The object holds nothing; the factory lives in that thread's record.
const struct RegisterAtLoad {
    RegisterAtLoad() { RegisterPreviewWindows(); }
} registerAtLoad;

}  // namespace

}  // namespace KOLVEPreview
