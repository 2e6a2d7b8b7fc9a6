/*
 * Asks for a printer and its paper, orientation, copies and two-sided setting. A request goes to
 * the handler set for this thread, or without one to a modal form, and either returns an answer.
 * The form fills its controls from the request, replacing values it cannot show with defaults, and
 * the answer is read back from the controls once the form has closed. The printers collection is
 * only read here, so acting on a confirmed answer is left to the caller.
 */
#include "platform/print/PrintSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/base/PlatformState.h"
#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

namespace {

struct PaperName {
    int code;
    const char* name;
};

// Listed in the order shown to the user. The code travels as item data, so entries can be
// reordered freely.
constexpr PaperName kPaperNames[] = {
    {kPaperLetter, "Letter"},
    {kPaperLegal, "Legal"},
    {kPaperExecutive, "Executive"},
    {kPaperStatement, "Statement"},
    {kPaperTabloid, "Tabloid"},
    {kPaperLedger, "Ledger"},
    {kPaperA3, "A3"},
    {kPaperA4, "A4"},
    {kPaperA5, "A5"},
    {kPaperB4, "B4 (JIS)"},
    {kPaperB5, "B5 (JIS)"},
    {kPaperEnvelope10, "Envelope #10"},
    {kPaperEnvelopeDL, "Envelope DL"},
};

// The printer the request names, as an item of `list` (which lists the
// printers collection in order). The request's device-name field may hold
// the name cut to the field's width or padded with blanks: a printer whose
// name begins with it counts too, the current printer first, so that
// confirming without a change keeps the printer that was current.
int PrinterIndexFor(const QComboBox& list, QString name) {
    while (name.endsWith(QLatin1Char(' '))) {
        name.chop(1);
    }
    const int current = Printers::CurrentIndex();
    // No name asks for the current printer, or the first when there is none.
    if (name.isEmpty()) {
        return std::max(current, 0);
    }
    // Whole names go before beginnings: if "Office" and "Office 2" both exist, "Office" must find
    // itself even while "Office 2" is current. The second search ignores case.
    int at = list.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        at = list.findText(name, Qt::MatchFixedString);
    }
    // For a cut name such as "Front Desk Pr", both "Front Desk Printer A" and "Front Desk Printer
    // B" qualify. If B is current it wins here; the search below would take A, the first in the
    // list.
    if (at < 0 && current >= 0 && list.itemText(current).startsWith(name)) {
        at = current;
    }
    if (at < 0) {
        at = list.findText(name, Qt::MatchStartsWith | Qt::MatchCaseSensitive);
    }
    return std::max(at, 0);
}

}  // namespace

namespace {
// This thread's handler; empty means our own dialog.
struct SetupHandler {
    PrintSetupHandler handler;
    void ReleaseQtObjects() {}
};
}  // namespace

PrintSetupAnswer PrintSetupDialog::Run(const PrintSetupRequest& request) {
    // A copy: the handler may replace itself while it runs.
    const PrintSetupHandler handler =
        PlatformState::ForThisThread().LastingSlot<SetupHandler>().handler;
    return handler ? handler(request) : ShowForm(request);
}

// Without a current printer the settings keep the request's own defaults, and only owner and flags
// are filled in.
PrintSetupRequest PrintSetupDialog::FromCurrentPrinter(QWidget* owner, int flags) {
    PrintSetupRequest request;
    request.owner = owner;
    request.flags = flags;
    if (Printers::HasCurrent()) {
        const Printer& p = Printers::Current();
        request.deviceName = p.DeviceName();
        request.orientation = p.Orientation();
        request.paperSize = p.PaperSize();
        request.copies = p.Copies();
        request.duplex = p.Duplex();
    }
    return request;
}

// Takes effect for the calling thread alone. An empty handler brings the form back.
void PrintSetupDialog::SetHandler(PrintSetupHandler handler) {
    PlatformState::ForThisThread().LastingSlot<SetupHandler>().handler = std::move(handler);
}

// The value of exec() can be dropped because Answer reads the same outcome from result().
PrintSetupAnswer PrintSetupDialog::ShowForm(const PrintSetupRequest& request) {
    PrintSetupForm form(request, request.owner);
    form.exec();
    return form.Answer();
}

PrintSetupForm::PrintSetupForm(const PrintSetupRequest& request, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Print Setup"));
    setModal(true);

    printer_ = new QComboBox(this);
    // Items must stand in the collection's order, as PrinterIndexFor uses the current printer's
    // index as an item index.
    for (int i = 0; i < Printers::Count(); ++i) {
        printer_->addItem(Printers::Item(i).DeviceName());
    }
    printer_->setCurrentIndex(PrinterIndexFor(*printer_, request.deviceName));

    paper_ = new QComboBox(this);
    int paperSize = request.paperSize;
    // A size of 0 counts as not given, so the current printer's size is taken.
    if (paperSize == 0 && Printers::HasCurrent()) {
        paperSize = Printers::Current().PaperSize();
    }
    for (const PaperName& p : kPaperNames) {
        paper_->addItem(tr(p.name), p.code);
    }
    int at = paper_->findData(paperSize);
    // A code outside the list, such as kPaperA4Small, shows as A4, and confirming then answers
    // with A4.
    paper_->setCurrentIndex(at >= 0 ? at : paper_->findData(int(kPaperA4)));

    // Orientation 2 is landscape; any other value checks portrait.
    portrait_ = new QRadioButton(tr("P&ortrait"), this);
    landscape_ = new QRadioButton(tr("L&andscape"), this);
    (request.orientation == 2 ? landscape_ : portrait_)->setChecked(true);
    auto* orientation = new QGroupBox(tr("Orientation"), this);
    // Adding the buttons to this layout makes the group box their parent. Radio buttons with one
    // parent exclude each other, so exactly one stays checked.
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);

    copies_ = new QSpinBox(this);
    // The range comes before the value: a spin box starts with 0 to 99 and would cut 150 copies to
    // 99. A request above 9999 shows as 9999.
    copies_->setRange(1, 9999);
    copies_->setValue(request.copies > 0 ? request.copies : 1);

    duplex_ = new QComboBox(this);
    duplex_->addItem(tr("None"), 1);
    duplex_->addItem(tr("Long edge"), 2);
    duplex_->addItem(tr("Short edge"), 3);
    // An unknown duplex code falls back to the first item, one-sided.
    at = duplex_->findData(request.duplex);
    duplex_->setCurrentIndex(at >= 0 ? at : 0);

    // Each label becomes its field's buddy, so the key marked with & moves the focus to that
    // field.
    auto* fields = new QFormLayout;
    fields->addRow(tr("&Printer:"), printer_);
    fields->addRow(tr("Paper si&ze:"), paper_);
    fields->addRow(tr("&Copies:"), copies_);
    fields->addRow(tr("&Two-sided:"), duplex_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Nothing to confirm without a printer.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(printer_->count() > 0);
    // accept() and reject() close the form and set the result that Answer tests.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(orientation);
    layout->addWidget(buttons);
}

// Call it after exec() has returned; until the form is accepted, `confirmed` is false. The other
// fields are filled in even after a cancel, so callers must look at `confirmed` first.
PrintSetupAnswer PrintSetupForm::Answer() const {
    PrintSetupAnswer answer;
    answer.confirmed = result() == QDialog::Accepted && printer_->count() > 0;
    answer.deviceName = printer_->currentText();
    answer.orientation = landscape_->isChecked() ? 2 : 1;
    answer.paperSize = paper_->currentData().toInt();
    answer.copies = copies_->value();
    answer.duplex = duplex_->currentData().toInt();
    return answer;
}

}  // namespace KOLVEPreview
