/*
 * Edits the corner of the page number, held as text in Settings().strPageNoPos, where an empty
 * string means no page number. OnLoad copies the setting into the check box and list, and OK
 * writes it back. The outcome reaches the preview through bRecalcPages: OK raises it, Cancel and
 * Escape clear it, and frmPreview::OnActivate lays the pages out again when it finds it set.
 */
#include "windows/frmPageSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "core/PrintControlVariables.h"
#include "platform/forms/Controls.h"

namespace KOLVEPreview {

namespace {

FormDesign PageSettingsDesign() {
    FormDesign d;
    d.caption = QStringLiteral("Printer Option");
    d.clientWidth = 3945;
    d.clientHeight = 1440;
    d.border = FormBorder::FixedDialog;
    d.keyPreview = true;
    return d;
}

// These texts are both shown and stored, and OnLoad matches them exactly, so a reworded entry no
// longer finds a position stored under its old wording.
const char* const kPositions[] = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};

}  // namespace

frmPageSettings::frmPageSettings() : Form(PageSettingsDesign()) {}

void frmPageSettings::CreateControls(QWidget& client) {
    // Up to the list (the design's 975 cuts "Page No" at Qt's font).
    chkPageNo_ = &AddCheckBox(client, QStringLiteral("Page No"), {50, 160, 1260, 375});
    cbPageAlign_ = &AddDropDownList(client, {1360, 240, 2535, 315});
    // Emptied so that indexes start at 0 again when the controls are remade; the order of adding
    // makes OK 0 and Cancel 1.
    cmdOption_.Clear();
    cmdOption_.Add(AddCommandButton(client, QStringLiteral("&Ok"), {1680, 960, 1095, 375}));
    cmdOption_.Add(AddCommandButton(client, QStringLiteral("&Cancel"), {2800, 960, 1095, 375}));
    On(*chkPageNo_, &QCheckBox::toggled, [this](bool ticked) { cbPageAlign_->setEnabled(ticked); });
    OnEach(cmdOption_, &QPushButton::clicked, [this](int i) { cmdOption_Click(i); });
}

void frmPageSettings::OnLoad() {
    PrintControlVariables& s = Settings();
    for (const char* position : kPositions) {
        cbPageAlign_->addItem(QString::fromLatin1(position));
    }
    // Disabled before the box is ticked, because ticking fires toggled, which enables the list. A
    // stored "Bottom Right" is then found at index 3; an unknown text leaves index 0, "Top Left".
    cbPageAlign_->setEnabled(false);
    cbPageAlign_->setCurrentIndex(0);
    if (!s.strPageNoPos.isEmpty()) {
        chkPageNo_->setChecked(true);
        const int found =
            cbPageAlign_->findText(s.strPageNoPos, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            cbPageAlign_->setCurrentIndex(found);
        }
    }
    CenterOnScreen();
    s.bRecalcPages = false;
}

void frmPageSettings::cmdOption_Click(int index) {
    PrintControlVariables& s = Settings();
    if (index == 0) {
        s.strPageNoPos = chkPageNo_->isChecked() ? cbPageAlign_->currentText() : QString();
        // Set before hiding, so the flag is in place when the preview becomes active again.
        s.bRecalcPages = true;
        Hide();
    } else if (index == 1) {
        s.bRecalcPages = false;
        Hide();
    }
}

void frmPageSettings::OnKeyDown(int& keyCode, int) {
    if (keyCode == keys::kEscape) {
        keyCode = 0;
        Settings().bRecalcPages = false;
        Form::Unload();
    }
}

QCheckBox& frmPageSettings::chkPageNo() {
    Load();
    return *chkPageNo_;
}

QComboBox& frmPageSettings::cbPageAlign() {
    Load();
    return *cbPageAlign_;
}

QPushButton& frmPageSettings::cmdOption(int index) {
    Load();
    return cmdOption_[index];
}

}  // namespace KOLVEPreview
