#include "windows/frmPrintStatus.h"

#include <QCoreApplication>
#include <QLabel>

#include "core/LogError.h"
#include "core/PrintControlVariables.h"
#include "platform/forms/Screen.h"
#include "platform/print/Printers.h"
#include "windows/PrintJob.h"

namespace KOLVEPreview {

namespace {

FormDesign PrintStatusDesign() {
    FormDesign d;
    d.caption = QStringLiteral("Printer Status");
    d.clientWidth = 4725;
    d.clientHeight = 1260;
    d.border = FormBorder::FixedDialog;
    d.keyPreview = true;
    return d;
}

QString Source(const char* procedure) {
    return SourceText(Module::kPrintStatus, QLatin1String(procedure));
}

}  // namespace

frmPrintStatus::frmPrintStatus() : Form(PrintStatusDesign()) {}

frmPrintStatus::~frmPrintStatus() = default;

// Loads the window on demand, so an accessor may be used before the window is shown; Load is not
// const, hence the cast. Controls still missing after that raise an error instead of a null
// dereference.
frmPrintStatus::Controls& frmPrintStatus::Loaded() const {
    const_cast<frmPrintStatus*>(this)->Load();
    if (!controls_) {
        throw PlatformError(kErrObjectNotSet,
                            QStringLiteral("Object variable not set (the print status window was "
                                           "never loaded)"));
    }
    return *controls_;
}

void frmPrintStatus::CreateControls(QWidget& client) {
    controls_ = std::make_unique<Controls>();
    Controls& c = *controls_;
    // As wide as the progress bar (the design's 1695 clips Qt's font), so
    // "Page 12 of 40" stays whole.
    c.lblStatus =
        &AddLabel(client, QStringLiteral("Loading Please Wait ...."), {120, 360, 4455, 195});
    AtLeastOneLineHigh(*c.lblStatus);
    c.ProgBar = new ProgressBar(&client);
    twips::Place(*c.ProgBar, 120, 840, 4455, 255);
    c.Timer1 = &AddTimer(client, kStartDelayMs, false);
    c.pbSource.SetAutoSize(true);
    c.pbSource.SetVisible(false);
    On(*c.Timer1, &QTimer::timeout, [this] { Timer1_Timer(); });
}

// bPrintPending is set last: if the font or the centring fails, the job is never armed by this
// load, the failure is reported and the window goes.
void frmPrintStatus::OnLoad() {
    if (!Catching(Source("Load"), [this] {
            Printers::Current().SetFontName(QStringLiteral("Times New Roman"));
            CenterOnScreen();
            bPrintPending = true;
        })) {
        Form::Unload();
    }
}

void frmPrintStatus::OnActivate() {
    Controls& c = Loaded();
    c.lblStatus->repaint();
    // The tick's delay only lets the window paint: where nothing is seen, the
    // job starts as soon as the modal loop runs.
    if (Screen::WindowsAreSeen()) {
        c.Timer1->SetEnabled(true);
    } else if (bPrintPending) {
        // Not once the window is gone: an Escape may come first.
        QTimer::singleShot(0, c.Timer1, [this] {
            if (IsLoaded()) {
                Timer1_Timer();
            }
        });
    }
}

void frmPrintStatus::Timer1_Timer() {
    if (!bPrintPending) {
        return;
    }
    Controls& c = Loaded();
    c.Timer1->SetEnabled(false);
    bPrintPending = false;
    printing_ = true;
    RunPrintJob(*this, c.SData, c.pbSource);
    printing_ = false;
    Form::Unload();
    QCoreApplication::processEvents();
}

bool frmPrintStatus::OpenForJobElsewhere(bool showWindow) {
    Load();
    if (!IsLoaded()) {
        return false;  // its load failed, and said so
    }
    bPrintPending = false;
    printing_ = true;
    // A window nobody can see is not shown at all.
    if (!showWindow || !Screen::WindowsAreSeen()) {
        return false;
    }
    // Modal as on one thread, but without a loop of its own: the pages are
    // drawn on the calling thread meanwhile.
    Widget().setWindowModality(Qt::ApplicationModal);
    Show();
    if (IsLoaded()) {
        Loaded().Timer1->SetEnabled(false);
    }
    return IsLoaded();
}

void frmPrintStatus::CloseAfterJobElsewhere() {
    printing_ = false;
    Form::Unload();
}

void frmPrintStatus::PrintSilently() {
    // The work surfaces come with the load; nothing is shown, so nothing waits.
    Load();
    if (!bPrintPending) {
        return;
    }
    bPrintPending = false;
    printing_ = true;
    Controls& c = Loaded();
    RunPrintJob(*this, c.SData, c.pbSource);
    printing_ = false;
    Form::Unload();
}

void frmPrintStatus::OnKeyDown(int& keyCode, int) {
    if (keyCode != keys::kEscape) {
        return;
    }
    keyCode = 0;
    // Escape during the job (seen where it lets messages through) is
    // ignored: the window unloads by itself once the job has ended.
    if (!printing_) {
        Form::Unload();
    }
}

// Refuses only a close from the control menu; an unload with another mode goes through even during
// the job.
void frmPrintStatus::OnQueryUnload(bool& cancel, int mode) {
    // Closing the window mid-job would pull its grid and picture box from
    // under the page engine.
    if (printing_ && mode == kUnloadFromControlMenu) {
        cancel = true;
    }
}

// Like the accessors after it, this goes through Loaded, so merely asking for the caption loads
// the window.
QString frmPrintStatus::StatusCaption() const {
    return Loaded().lblStatus->text();
}
void frmPrintStatus::SetStatusCaption(const QString& caption) {
    Loaded().lblStatus->setText(caption);
}
double frmPrintStatus::ProgressMin() const {
    return Loaded().ProgBar->Min();
}
double frmPrintStatus::ProgressMax() const {
    return Loaded().ProgBar->Max();
}
double frmPrintStatus::ProgressValue() const {
    return Loaded().ProgBar->Value();
}
void frmPrintStatus::SetProgressValue(double value) {
    Loaded().ProgBar->SetValue(value);
}
GridControl& frmPrintStatus::SData() {
    return Loaded().SData;
}
PictureBox& frmPrintStatus::pbSource() {
    return Loaded().pbSource;
}
QLabel& frmPrintStatus::lblStatus() {
    return *Loaded().lblStatus;
}
ProgressBar& frmPrintStatus::ProgBar() {
    return *Loaded().ProgBar;
}
Timer& frmPrintStatus::Timer1() {
    return *Loaded().Timer1;
}

}  // namespace KOLVEPreview
