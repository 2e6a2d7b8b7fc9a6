/*
 * Gives a host plain functions for choosing the printer, its paper and how a job behaves. The
 * printer calls go straight to Printers, while the rest work on the calling thread's settings
 * record, which PrintReport reads later. Nothing is caught here, so a PlatformError reaches the
 * caller.
 */
#include <KOLVEPreview/HostSettings.h>

#include "core/PrintControlVariables.h"
#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"
#include "windows/WindowRegistration.h"

namespace KOLVEPreview {

QStringList PrinterNames() {
    QStringList names;
    for (int i = 0; i < Printers::Count(); ++i) {
        names.append(Printers::Item(i).DeviceName());
    }
    return names;
}

void RegisterPdfPrinter(const QString& name, const QString& pdfPath) {
    if (pdfPath.isEmpty()) {
        throw PlatformError(
            kErrInvalidPropertyValue,
            QStringLiteral("Invalid property value (the PDF file's path is empty)"));
    }
    Printers::RegisterPdfPrinter(name, pdfPath);
}

void SetCurrentPrinter(const QString& name) {
    const int index = Printers::IndexOf(name);
    // Thrown before SetCurrent, so an unknown name leaves the current printer as it was.
    if (index < 0) {
        throw PlatformError(kErrPrinter,
                            QStringLiteral("There is no printer named \"%1\"").arg(name));
    }
    Printers::SetCurrent(index);
}

QString CurrentPrinterName() {
    return Printers::HasCurrent() ? Printers::Current().DeviceName() : QString();
}

void SetPrinterPaper(int paperSize, int orientation) {
    Printer& current = Printers::Current();
    // Checked first, so that a bad orientation leaves the paper as it was.
    if (orientation != paper::kPortrait && orientation != paper::kLandscape) {
        throw PlatformError(
            kErrInvalidPropertyValue,
            QStringLiteral("Invalid property value (Orientation %1)").arg(orientation));
    }
    // Size 0 means no choice: a system queue keeps the paper it has, any other kind of printer is
    // put on Letter.
    if (paperSize != 0) {
        current.SetPaperSize(paperSize);
    } else if (current.Kind() != PrinterKind::SystemQueue) {
        current.SetPaperSize(kPaperLetter);
    }
    current.SetOrientation(orientation);
}

double PrinterDrawingWidth() {
    return Printers::Current().ScaleWidth();
}

void SetDocumentName(const QString& name) {
    Printers::SetDocumentName(name);
}

void SetPageNumberPosition(const QString& position) {
    EnsurePreviewWindows();
    PrintControlVariables& s = Settings();
    // Called for its side effect: frmPreview() makes the window on first use and raises error 91
    // without a factory, hence the call above. A failure here leaves the position unchanged.
    s.frmPreview().OwnerWidget();
    s.strPageNoPos = position;
    s.bRecalcPages = true;
}

void SetSilentPrint(bool silent) {
    Settings().bSilentPrint = silent;
}

bool PrinterSelected() {
    return Settings().bPrinterSelected;
}

void ReleaseWindows() {
    // Only this thread's windows go; the factory stays, so the next use makes them anew.
    Settings().ReleaseWindows();
}

}  // namespace KOLVEPreview
