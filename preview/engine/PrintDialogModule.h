// The printer selection dialog: applies the user's choice of printer and
// paper settings to the current printer.
#pragma once

#include <QtGlobal>

namespace KOLVEPreview {

class FormWindow;

// The flag value of the dialog's print-setup form.
inline constexpr qint16 kPrintSetupFlags = 64;

// Shows the print-setup dialog owned by `owner`. On confirm, makes the chosen
// printer current, applies copies, duplex, orientation and paper size, and
// sets bPrinterSelected; on cancel nothing changes. Failures are reported
// under 9006.ShowPrinterDlg.
void ShowPrinterDlg(FormWindow& owner, qint16 flags);

}  // namespace KOLVEPreview
