#include "core/PrintControlVariables.h"

#include <QCoreApplication>

#include "platform/base/UiThread.h"

namespace KOLVEPreview {

namespace {

// Windows are widgets: they must go while the application still exists,
// not when the thread's storage is torn down after main returns.
void ReleaseWindowsBeforeApplicationEnds() {
    // Runs on the thread that destroys the application, so it is that thread's record that lets go
    // of its windows.
    PrintControlVariables::ForThisThread().ReleaseWindows();
}

void HookApplicationEnd() {
    thread_local bool hooked = false;
    // Only the user-interface thread's own windows are left when the host's
    // application ends there; Qt's list of hooks is touched on it alone.
    if (!hooked && QCoreApplication::instance() != nullptr && HostOwnsApplication() &&
        IsUiThread()) {
        qAddPostRoutine(ReleaseWindowsBeforeApplicationEnds);
        hooked = true;
    }
}

template <class Window>
Window& MakeOnFirstUse(std::unique_ptr<Window>& slot,
                       const std::function<std::unique_ptr<Window>()>& make, const char* name) {
    if (!slot) {
        if (!make) {
            throw PlatformError(kErrObjectNotSet, QStringLiteral("Object variable not set (no %1 "
                                                                 "window registered)")
                                                      .arg(QLatin1String(name)));
        }
        // If the maker throws or returns null, the slot stays empty and the next use calls the
        // maker again.
        slot = make();
        if (!slot) {
            throw PlatformError(kErrObjectNotSet,
                                QStringLiteral("Object variable not set (%1 window not made)")
                                    .arg(QLatin1String(name)));
        }
        HookApplicationEnd();
    }
    return *slot;
}

}  // namespace

PrintControlVariables& PrintControlVariables::ForThisThread() {
    if (void* borrowed = BorrowedRecord()) {
        return *static_cast<PrintControlVariables*>(borrowed);
    }
    thread_local PrintControlVariables record;
    return record;
}

PrintControlVariables::PrintControlVariables() {
    RegisterThreadRecord(this);
}

PrintControlVariables::~PrintControlVariables() {
    // Windows first: a carried window still reads the record while it goes.
    ReleaseWindows();
    RegisterThreadRecord(nullptr);
}

void PrintControlVariables::Reset() {
    ReleaseWindows();
    // The cast limits the assignment to the base part, so factory_ and factorySet_ survive.
    static_cast<PrintSettingsFields&>(*this) = PrintSettingsFields{};
}

PreviewWindow& PrintControlVariables::frmPreview() {
    return MakeOnFirstUse(preview_, factory_.makePreview, "frmPreview");
}

PageSettingsWindow& PrintControlVariables::frmPageSettings() {
    return MakeOnFirstUse(pageSettings_, factory_.makePageSettings, "frmPageSettings");
}

PageSelectionWindow& PrintControlVariables::frmPageSelection() {
    return MakeOnFirstUse(pageSelection_, factory_.makePageSelection, "frmPageSelection");
}

PrintStatusWindow& PrintControlVariables::frmPrintStatus() {
    return MakeOnFirstUse(printStatus_, factory_.makePrintStatus, "frmPrintStatus");
}

void PrintControlVariables::SetWindowFactory(WindowFactory factory) {
    ReleaseWindows();
    factory_ = std::move(factory);
    factorySet_ = true;
}

// The members are emptied before the first destructor runs, so HasPreviewWindow and
// HasPrintStatusWindow already answer false while the windows go.
void PrintControlVariables::ReleaseWindows() {
    // Reverse order of making; a window may still read the record while it goes.
    std::unique_ptr<PrintStatusWindow> printStatus = std::move(printStatus_);
    std::unique_ptr<PageSelectionWindow> pageSelection = std::move(pageSelection_);
    std::unique_ptr<PageSettingsWindow> pageSettings = std::move(pageSettings_);
    std::unique_ptr<PreviewWindow> preview = std::move(preview_);
    printStatus.reset();
    pageSelection.reset();
    pageSettings.reset();
    preview.reset();
}

void RegisterWindowFactory(WindowFactory factory) {
    PrintControlVariables::ForThisThread().SetWindowFactory(std::move(factory));
}

}  // namespace KOLVEPreview
