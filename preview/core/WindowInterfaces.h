// What the engine and IPrinter need of the four windows. The windows layer
// implements these; the per-thread record holds one default instance of each,
// made on first use by the factory the windows layer registers, so the engine
// runs (and is tested) without any real window.
//
// Every member loads its window first when it is not loaded yet (a form's
// load sequence runs once, on first use), except IsLoaded and Unload.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/Contracts.h"

class QWidget;

namespace KOLVEPreview {

class PictureBox;  // platform/PictureBox.h

// Lifecycle shared by all four windows.
class FormWindow {
  public:
    virtual ~FormWindow() = default;

    virtual bool IsLoaded() const = 0;
    // Shows the window modally; returns once it is hidden or unloaded.
    virtual void ShowModal() = 0;
    // Destroys the window's widgets; the next use loads it afresh.
    virtual void Unload() = 0;
    // The window as the owner of a dialog (loads it without showing it).
    virtual QWidget* OwnerWidget() = 0;
};

// The preview's navigation buttons, in the order of the cmdMove array.
enum class MoveButton { First, Previous, Next, Last };
inline constexpr int kMoveButtonCount = 4;

// What the page selection dialog answers, as iPageSelection holds it.
enum class PageChoice : qint16 { Cancelled = 0, AllPages = 1, CurrentPage = 2 };

// frmPreview, as the layout step and IPrinter drive it.
class PreviewWindow : public FormWindow {
  public:
    // cmdMove(button).Enabled; reading it loads the window too.
    virtual bool MoveEnabled(MoveButton button) = 0;
    virtual void SetMoveEnabled(MoveButton button, bool enabled) = 0;

    // lbPageNo: repaint it now, and set its caption.
    virtual void RefreshPageLabel() = 0;
    virtual QString PageLabelCaption() = 0;
    virtual void SetPageLabelCaption(const QString& caption) = 0;

    // Builds and shows one page (the four bounds of a page-table record).
    virtual void CopyMorePagesA(float sSCol, float sECol, float sSRow, float sERow) = 0;

    // The hidden working grid and grid-picture box, lent to the page printer.
    virtual GridControl& GData() = 0;
    virtual PictureBox& pbTemp() = 0;
};

// frmPrintStatus, as the page printer drives it during a direct print.
class PrintStatusWindow : public FormWindow {
  public:
    // lblStatus.Caption
    virtual QString StatusCaption() const = 0;
    virtual void SetStatusCaption(const QString& caption) = 0;

    // ProgBar
    virtual double ProgressMin() const = 0;
    virtual double ProgressMax() const = 0;
    virtual double ProgressValue() const = 0;
    virtual void SetProgressValue(double value) = 0;

    // The hidden working grid and picture box of every printed page.
    virtual GridControl& SData() = 0;
    virtual PictureBox& pbSource() = 0;

    // The window's MousePointer (the hourglass while the job runs).
    virtual void SetWindowPointer(int /*pointer*/) {}

    // The job with no window shown, started at once: for hosts that ask for
    // a silent print. Where there is no window to leave out, it is ShowModal.
    virtual void PrintSilently() { ShowModal(); }
};

// frmPageSettings and frmPageSelection: shown modally; they leave their
// answers in the record.
class PageSettingsWindow : public FormWindow {};
class PageSelectionWindow : public FormWindow {};

// Makes the default instance of each window. Any maker left empty means that
// window cannot be used on this thread (using it raises error 91).
struct WindowFactory {
    std::function<std::unique_ptr<PreviewWindow>()> makePreview;
    std::function<std::unique_ptr<PageSettingsWindow>()> makePageSettings;
    std::function<std::unique_ptr<PageSelectionWindow>()> makePageSelection;
    std::function<std::unique_ptr<PrintStatusWindow>()> makePrintStatus;
};

// Registers the factory for the calling thread and drops that thread's
// existing window instances, so the next use makes them with the new factory.
void RegisterWindowFactory(WindowFactory factory);

}  // namespace KOLVEPreview
