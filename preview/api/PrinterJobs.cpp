// The members of IPrinter that reach the platform and the windows. None of
// ShowPreview, PrintReport and IsDefaultPrinter lets a failure reach the host.
#include <KOLVEPreview/IPrinter.h>

#include "core/LogError.h"
#include "core/Numeric.h"
#include "core/PrintControlVariables.h"
#include "core/UiCalls.h"
#include "engine/PrintDialogModule.h"
#include "platform/forms/MessageBox.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

namespace {

// Builds the label that tells Catching which procedure a failure came from.
QString PrinterSource(const char* procedure) {
    return SourceText(Module::kIPrinter, QLatin1String(procedure));
}

// Not an error: the host is told and nothing opens.
bool HasSourceGrid() {
    if (Settings().objSourceGrid != nullptr) {
        return true;
    }
    MsgBox(QStringLiteral("Please Assign the Source Grid to print or preview"),
           msgbox::kOkOnly | msgbox::kInformation, QStringLiteral("KOLVE Preview"));
    return false;
}

void ShowPreviewHere() {
    Catching(PrinterSource("ShowPreview"), [] {
        PrintControlVariables& s = Settings();
        s.strAction = QStringLiteral("show preview");
        if (!HasSourceGrid()) {
            return;
        }
        s.bPreviewMode = true;
        s.iFixedRows = ToInteger(s.objSourceGrid->FixedRows());
        s.frmPreview().ShowModal();
    });
}

}  // namespace

bool IPrinter::HasPrinter() {
    return Printers::Count() > 0;
}

std::optional<bool> IPrinter::IsDefaultPrinter() {
    std::optional<bool> answer;
    // A failure inside leaves answer without a value, so the caller can tell "unknown" from "no
    // printer".
    Catching(PrinterSource("IsDefaultPrinter"), [&] { answer = Printers::Count() > 0; });
    return answer;
}

void IPrinter::ShowPreview() {
    // The preview is a window through and through: all of it runs on the
    // user-interface thread, with this thread's record.
    OnUiThread([] { ShowPreviewHere(); });
}

void IPrinter::PrintReport(bool PrintDialog) {
    Catching(PrinterSource("PrintReport"), [&] {
        PrintControlVariables& s = Settings();
        s.strAction = QStringLiteral("print");
        if (!HasSourceGrid()) {
            return;
        }
        if (PrintDialog) {
            s.bPrinterSelected = false;
            OnUiThread([&] { ShowPrinterDlg(s.frmPreview(), kPrintSetupFlags); });
            if (!s.bPrinterSelected) {
                return;
            }
        }
        s.bPreviewMode = false;
        s.iFixedRows = ToInteger(s.objSourceGrid->FixedRows());
        // The pages are drawn on this thread; a status window is shown by the
        // user-interface thread.
        if (s.bSilentPrint) {
            s.frmPrintStatus().PrintSilently();
        } else {
            s.frmPrintStatus().ShowModal();
        }
    });
}

}  // namespace KOLVEPreview
