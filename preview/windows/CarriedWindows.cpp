/*
 * Gives a thread other than the user-interface one a set of window objects that stand in for the
 * real forms. A call on a wrapper is put into a lambda, run through OnUiThread, and its result
 * handed back to the caller. The print status wrapper departs from this: it has the real window
 * opened there, runs the print job on the calling thread with itself as the job's status window,
 * then has the real window closed.
 */
#include "windows/CarriedWindows.h"

#include <chrono>
#include <memory>
#include <thread>

#include "core/UiCalls.h"
#include "platform/base/UiThread.h"
#include "windows/PrintJob.h"
#include "windows/frmPageSelection.h"
#include "windows/frmPageSettings.h"
#include "windows/frmPreview.h"
#include "windows/frmPrintStatus.h"

namespace KOLVEPreview {

namespace {

// The lifecycle members of every window, carried.
template <class Real, class Interface>
class Carried : public Interface {
  public:
    Carried() {
        OnUiThread([this] { real_ = std::make_unique<Real>(); });
    }
    ~Carried() override {
        if (UiThreadRunning()) {
            RunOnUiThread([this] { real_.reset(); });
        } else {
            // Its widgets went with the user-interface thread; what is left
            // belonged to that thread and cannot be destroyed from this one.
            (void)real_.release();
        }
    }
    Carried(const Carried&) = delete;
    Carried& operator=(const Carried&) = delete;

    bool IsLoaded() const override {
        return OnUiThread([this] { return real_->IsLoaded(); });
    }
    void ShowModal() override {
        OnUiThread([this] { real_->ShowModal(); });
    }
    void Unload() override {
        OnUiThread([this] { real_->Unload(); });
    }
    QWidget* OwnerWidget() override {
        return OnUiThread([this] { return real_->OwnerWidget(); });
    }

  protected:
    // Call this only on the user-interface thread, in practice inside a lambda given to
    // OnUiThread. The constructor fills real_ and only the destructor empties it, so the pointer
    // needs no test in between.
    Real& real() const { return *real_; }

  private:
    std::unique_ptr<Real> real_;
};

class CarriedPreview final : public Carried<frmPreview, PreviewWindow> {
  public:
    bool MoveEnabled(MoveButton button) override {
        return OnUiThread([&] { return real().MoveEnabled(button); });
    }
    void SetMoveEnabled(MoveButton button, bool enabled) override {
        OnUiThread([&] { real().SetMoveEnabled(button, enabled); });
    }
    void RefreshPageLabel() override {
        OnUiThread([&] { real().RefreshPageLabel(); });
    }
    QString PageLabelCaption() override {
        return OnUiThread([&] { return real().PageLabelCaption(); });
    }
    void SetPageLabelCaption(const QString& caption) override {
        OnUiThread([&] { real().SetPageLabelCaption(caption); });
    }
    void CopyMorePagesA(float sSCol, float sECol, float sSRow, float sERow) override {
        OnUiThread([&] { real().CopyMorePagesA(sSCol, sECol, sSRow, sERow); });
    }
    // Work surfaces without widgets: lent to the caller while it waits.
    GridControl& GData() override {
        // OnUiThread hands a reference result back as a pointer, hence the leading star. The
        // spelled-out return type matters: without it the lambda would return the control by
        // value.
        return *OnUiThread([&]() -> GridControl& { return real().GData(); });
    }
    PictureBox& pbTemp() override {
        return *OnUiThread([&]() -> PictureBox& { return real().pbTemp(); });
    }
};

class CarriedPrintStatus final : public Carried<frmPrintStatus, PrintStatusWindow> {
  public:
    // Replaces the base's plain forwarding, which would leave the drawing to the user-interface
    // thread.
    void ShowModal() override { Print(true); }
    void PrintSilently() override { Print(false); }

    QString StatusCaption() const override {
        return OnUiThread([&] { return real().StatusCaption(); });
    }
    void SetStatusCaption(const QString& caption) override {
        OnUiThread([&] { real().SetStatusCaption(caption); });
    }
    double ProgressMin() const override {
        return OnUiThread([&] { return real().ProgressMin(); });
    }
    double ProgressMax() const override {
        return OnUiThread([&] { return real().ProgressMax(); });
    }
    double ProgressValue() const override {
        return OnUiThread([&] { return real().ProgressValue(); });
    }
    void SetProgressValue(double value) override {
        OnUiThread([&] { real().SetProgressValue(value); });
    }
    GridControl& SData() override {
        return *OnUiThread([&]() -> GridControl& { return real().SData(); });
    }
    PictureBox& pbSource() override {
        return *OnUiThread([&]() -> PictureBox& { return real().pbSource(); });
    }
    void SetWindowPointer(int pointer) override {
        OnUiThread([&] { real().SetWindowPointer(pointer); });
    }

  private:
    // The window on the user-interface thread, the pages drawn here.
    void Print(bool showWindow) {
        // Already on the window's own thread there is nothing to carry, so the real window runs
        // its usual print.
        if (IsUiThread()) {
            showWindow ? real().ShowModal() : real().PrintSilently();
            return;
        }
        bool seen = false;
        GridControl* grid = nullptr;
        PictureBox* box = nullptr;
        // One trip opens the window and fetches both surfaces. The lambda writes to locals of this
        // function, which are read only after OnUiThread has returned. The pointers stay null
        // unless the window is loaded.
        OnUiThread([&] {
            seen = real().OpenForJobElsewhere(showWindow);
            if (real().IsLoaded()) {
                grid = &real().SData();
                box = &real().pbSource();
            }
        });
        if (grid == nullptr) {
            return;  // the load failed and said so
        }
        if (seen) {
            // What the window's start timer waits, so that it paints first.
            std::this_thread::sleep_for(std::chrono::milliseconds(frmPrintStatus::kStartDelayMs));
        }
        // The job gets this wrapper, not the real window, so its caption, progress and pointer
        // calls hop to the user-interface thread one by one. The grid and box are used directly
        // from this thread.
        RunPrintJob(*this, *grid, *box);
        // RunPrintJob reports its own failures and returns either way, so the window is closed
        // after a failed job too.
        OnUiThread([&] { real().CloseAfterJobElsewhere(); });
    }
};

using CarriedPageSettings = Carried<frmPageSettings, PageSettingsWindow>;
using CarriedPageSelection = Carried<frmPageSelection, PageSelectionWindow>;

}  // namespace

// Nothing is built here: each stored lambda makes a new wrapper when called, and the wrapper's
// constructor then builds the real window on the user-interface thread.
WindowFactory CarriedWindowFactory() {
    WindowFactory factory;
    factory.makePreview = [] { return std::make_unique<CarriedPreview>(); };
    factory.makePageSettings = [] { return std::make_unique<CarriedPageSettings>(); };
    factory.makePageSelection = [] { return std::make_unique<CarriedPageSelection>(); };
    factory.makePrintStatus = [] { return std::make_unique<CarriedPrintStatus>(); };
    return factory;
}

}  // namespace KOLVEPreview
