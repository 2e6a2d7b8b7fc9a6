#include "engine/PrintDialogModule.h"

#include "core/LogError.h"
#include "core/PrintControlVariables.h"
#include "core/WindowInterfaces.h"
#include "platform/forms/Screen.h"
#include "platform/print/PrintSetupDialog.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

namespace {

// The device-name field holds 31 characters and its NUL.
constexpr int kDeviceNameChars = 31;

// The chosen name as the dialog's record gives it back: up to the first NUL,
// cut to the field, in upper case.
QString ChosenName(const QString& deviceName) {
    QString name = deviceName.left(deviceName.indexOf(QChar(0)) < 0 ? deviceName.size()
                                                                    : deviceName.indexOf(QChar(0)));
    return name.left(kDeviceNameChars).toUpper();
}

}  // namespace

void ShowPrinterDlg(FormWindow& owner, qint16 flags) {
    Catching(SourceText(Module::kPrintDialog, QStringLiteral("ShowPrinterDlg")), [&] {
        Printer& current = Printers::Current();
        PrintSetupRequest request;
        request.owner = owner.OwnerWidget();
        request.flags = flags;  // widened with its sign
        request.deviceName = current.DeviceName().left(32);
        request.orientation = current.Orientation();
        request.paperSize = 0;
        request.copies = 0;
        request.duplex = current.Duplex();

        const PrintSetupAnswer answer = PrintSetupDialog::Run(request);
        if (!answer.confirmed) {
            return;
        }
        Screen::SetMousePointer(kPointerHourglass);

        const QString chosen = ChosenName(answer.deviceName);
        if (chosen != Printers::Current().DeviceName()) {
            // Every match becomes current in turn: the walk does not stop.
            const int count = Printers::Count();
            for (int i = 0; i < count; ++i) {
                if (Printers::Item(i).DeviceName().toUpper() == chosen) {
                    Printers::SetCurrent(i);
                }
            }
        }
        Printer& printer = Printers::Current();
        printer.SetCopies(answer.copies);
        printer.SetDuplex(answer.duplex);
        printer.SetOrientation(answer.orientation);
        printer.SetPaperSize(answer.paperSize);
        Settings().bPrinterSelected = true;
        Screen::SetMousePointer(kPointerDefault);
    });
}

}  // namespace KOLVEPreview
