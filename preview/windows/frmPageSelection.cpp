/*
 * Asks which pages to print and leaves the answer in Settings().iPageSelection, where it outlives
 * the dialog. The buttons and Escape go through Answer, which stores the choice and unloads the
 * window; OnUnload then fills in Cancelled if the window closed without an answer. Each load
 * clears answered_ and ticks the first option again.
 */
#include "windows/frmPageSelection.h"

#include <QPushButton>
#include <QRadioButton>

#include "core/PrintControlVariables.h"
#include "platform/forms/Controls.h"

namespace KOLVEPreview {

namespace {

FormDesign PageSelectionDesign() {
    FormDesign d;
    d.caption = QStringLiteral("Page Selection");
    d.clientWidth = 3675;
    d.clientHeight = 1650;
    d.border = FormBorder::FixedDialog;
    d.keyPreview = true;
    return d;
}

}  // namespace

frmPageSelection::frmPageSelection() : Form(PageSelectionDesign()) {}

void frmPageSelection::CreateControls(QWidget& client) {
    client.setWindowIcon(QIcon());  // the dialog has no icon
    // Made in tab order: Cancel, OK, then the option group.
    cancel_ = &AddCommandButton(client, QStringLiteral("Cancel"), {2520, 1200, 1095, 375});
    ok_ = &AddCommandButton(client, QStringLiteral("OK"), {1380, 1200, 1095, 375});
    op1_ = &AddOptionButton(client, QStringLiteral("Print All Pages"), {50, 120, 2895, 375});
    op2_ = &AddOptionButton(client, QStringLiteral("Print Current Page"), {50, 600, 2655, 375});
    // OnLoad ticks the first option, so finding it unticked here means the user moved to the
    // second.
    On(*ok_, &QPushButton::clicked,
       [this] { Answer(op1_->isChecked() ? PageChoice::AllPages : PageChoice::CurrentPage); });
    On(*cancel_, &QPushButton::clicked, [this] { Answer(PageChoice::Cancelled); });
}

void frmPageSelection::OnLoad() {
    answered_ = false;
    CenterOnScreen();
    op1_->setChecked(true);
}

void frmPageSelection::OnActivate() {
    ok_->setFocus();
    // Cleared so that going back to the preview does not start a new layout in
    // frmPreview::OnActivate.
    Settings().bRecalcPages = false;
}

void frmPageSelection::Answer(PageChoice choice) {
    Settings().iPageSelection = static_cast<qint16>(choice);
    // Must be set before unloading, or OnUnload would replace the stored choice with Cancelled.
    answered_ = true;
    Form::Unload();
}

void frmPageSelection::OnKeyDown(int& keyCode, int) {
    if (keyCode == keys::kEscape) {
        keyCode = 0;
        Answer(PageChoice::Cancelled);
    }
}

void frmPageSelection::OnUnload(bool&) {
    // Closed any other way than by OK or Cancel: nothing is printed.
    if (!answered_) {
        Settings().iPageSelection = static_cast<qint16>(PageChoice::Cancelled);
    }
}

// Loads first because op1_ stays null until CreateControls has run; the other accessors do the
// same.
QRadioButton& frmPageSelection::opPageSelection1() {
    Load();
    return *op1_;
}
QRadioButton& frmPageSelection::opPageSelection2() {
    Load();
    return *op2_;
}
QPushButton& frmPageSelection::OKButton() {
    Load();
    return *ok_;
}
QPushButton& frmPageSelection::CancelButton() {
    Load();
    return *cancel_;
}

}  // namespace KOLVEPreview
