// The preview's print commands: Print (one page, the page on screen or all
// pages), Setup (printer and paper, then a fresh layout in the same view) and
// Option (the page number's corner).
#include <QScopeGuard>

#include "core/LogError.h"
#include "core/Numeric.h"
#include "core/PrintControlVariables.h"
#include "engine/PageComposition.h"
#include "engine/PrintDialogModule.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/print/Printers.h"
#include "windows/ScreenAccess.h"
#include "windows/frmPreview.h"
#include "windows/frmPreviewControls.h"

namespace KOLVEPreview {

void frmPreview::SizeSheetSurface() {
    Controls& c = C();
    const Printer& printer = CurrentPrinter();
    c.pbTempData.Move(c.pbBase.ScaleLeft(), c.pbBase.ScaleTop(), ToLong(printer.Width()),
                      ToLong(printer.Height()));
}

void frmPreview::PrintOnePage() {
    PrintControlVariables& s = Settings();
    if (workSurfacesReused_) {
        // "Print All Pages" left the last page in the work surfaces: print
        // the page on screen, not that one.
        const DataInfoRec r = s.DataInfo(s.iCurrPage);
        BuildGridPicture(r.sSCol, r.sECol, r.sSRow, r.sERow);
        workSurfacesReused_ = false;
    }
    SetPointer(kPointerHourglass);
    Printer& printer = CurrentPrinter();
    printer.SetFontName(s.strPrinterFont);
    PrintPageNo(s.iCurrPage);
    PrintReportHeader();
    const PictureBox& grid = C().pbTemp;
    sheet::PlaceGrid(printer, grid.GetPicture(), grid.ScaleWidth(), printer.ScaleWidth());
    printer.EndDoc();
    SetPointer(kPointerDefault);
}

void frmPreview::PrintData() {
    CatchingAndUnload("PrintData", [this] {
        PrintControlVariables& s = Settings();
        if (s.iTotalPages <= 1) {
            PrintOnePage();
            return;
        }
        SetPointer(kPointerHourglass);
        s.frmPageSelection().ShowModal();
        SetPointer(kPointerDefault);
        switch (static_cast<PageChoice>(s.iPageSelection)) {
            case PageChoice::CurrentPage:
                PrintOnePage();
                break;
            case PageChoice::AllPages:
                SetPointer(kPointerHourglass);
                CurrentPrinter().SetFontName(s.strPrinterFont);
                PrintAllPages(C().GData, C().pbTemp);
                workSurfacesReused_ = true;
                SetPointer(kPointerDefault);
                break;
            default:
                break;  // cancelled
        }
    });
}

void frmPreview::ShowPrintSetup() {
    CatchingAndUnload("ShowPrintSetup", [this] {
        PrintControlVariables& s = Settings();
        s.bRecalcPages = true;
        {
            inPrinterDialog_ = true;
            const auto dialogClosed = qScopeGuard([this] { inPrinterDialog_ = false; });
            ShowPrinterDlg(*this, kPrintSetupFlags);
        }
        if (!IsLoaded()) {
            return;
        }
        // The application-wide hourglass must not outlive a failure.
        const auto pointerBack = qScopeGuard([] { screen::SetMousePointer(kPointerDefault); });
        screen::SetMousePointer(kPointerHourglass);
        SizeSheetSurface();
        LayOut();
        if (!IsLoaded()) {
            return;
        }
        // Inverted twice: the view on screen stays, now showing page 1.
        bFitToWindow = !bFitToWindow;
        ToggleZoom();
    });
}

void frmPreview::ShowPageSettings() {
    PrintControlVariables& s = Settings();
    s.bRecalcPages = true;
    SetPointer(kPointerHourglass);
    s.frmPageSettings().ShowModal();
    SetPointer(kPointerDefault);
}

}  // namespace KOLVEPreview
