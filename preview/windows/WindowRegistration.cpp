/*
 * Builds a factory of four lambdas, each making a new window per call, and hands it to
 * RegisterWindowFactory. No window exists until its lambda runs. EnsurePreviewWindows asks
 * Settings() first and registers only when it finds no factory there.
 */
#include "windows/WindowRegistration.h"

#include "core/PrintControlVariables.h"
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

void EnsurePreviewWindows() {
    if (!Settings().HasWindowFactory()) {
        RegisterPreviewWindows();
    }
}

}  // namespace KOLVEPreview
