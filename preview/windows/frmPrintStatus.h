// The print status window of a direct print: it opens with a waiting text,
// and one timer tick later lays the report out and prints every page while
// its label and progress bar follow the pages; then it unloads itself.
#pragma once

#include <QPointer>
#include <memory>

#include "core/WindowInterfaces.h"
#include "platform/draw/PictureBox.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/ProgressBar.h"
#include "platform/grid/FlexGrid.h"

class QLabel;

namespace KOLVEPreview {

class frmPrintStatus final : public Form, public PrintStatusWindow {
  public:
    frmPrintStatus();
    ~frmPrintStatus() override;

    bool IsLoaded() const override { return Form::IsLoaded(); }
    void ShowModal() override { Form::ShowModal(); }
    void Unload() override { Form::Unload(); }
    QWidget* OwnerWidget() override { return &Widget(); }

    QString StatusCaption() const override;
    void SetStatusCaption(const QString& caption) override;
    double ProgressMin() const override;
    double ProgressMax() const override;
    double ProgressValue() const override;
    void SetProgressValue(double value) override;
    GridControl& SData() override;
    PictureBox& pbSource() override;
    void SetWindowPointer(int pointer) override { SetMousePointer(pointer); }

    QLabel& lblStatus();
    ProgressBar& ProgBar();
    Timer& Timer1();
    // True from the end of the load until the first tick takes the job.
    bool PrintPending() const { return bPrintPending; }

    // The tick's work; the timer calls it (tests may too).
    void Timer1_Timer();

    // The job without the window: the work surfaces are loaded, nothing is
    // shown, and the job runs at once.
    void PrintSilently() override;

    // For a job that runs on another thread (the page drawing goes on there):
    // loads the window and, when asked and someone can see it, shows it
    // without the timer; true when shown, so the job waits the start delay.
    // False for a load that failed too: IsLoaded() tells them apart.
    bool OpenForJobElsewhere(bool showWindow);
    // Unloads the window once that job has ended.
    void CloseAfterJobElsewhere();

    // What the start timer waits: the time the window needs to paint.
    static constexpr int kStartDelayMs = 1000;

  protected:
    void CreateControls(QWidget& client) override;
    void OnLoad() override;
    void OnActivate() override;
    void OnKeyDown(int& keyCode, int shift) override;
    void OnQueryUnload(bool& cancel, int mode) override;

  private:
    struct Controls {
        QPointer<QLabel> lblStatus;
        QPointer<ProgressBar> ProgBar;
        QPointer<Timer> Timer1;
        FlexGrid SData;
        PictureBox pbSource;
    };
    Controls& Loaded() const;

    std::unique_ptr<Controls> controls_;
    bool bPrintPending = false;
    // The job is running: the window goes when it ends, not before.
    bool printing_ = false;
};

}  // namespace KOLVEPreview
