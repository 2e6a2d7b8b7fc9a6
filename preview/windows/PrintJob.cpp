/*
 * Runs one direct print from layout to finished document, reporting to a status window through its
 * interface alone. A one-page report is drawn here step by step, while any other goes to
 * PrintAllPages with the same two work surfaces.
 */
#include "windows/PrintJob.h"

#include <QCoreApplication>

#include "core/LogError.h"
#include "core/PrintControlVariables.h"
#include "engine/PageLayout.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/base/UiThread.h"
#include "platform/draw/PictureBox.h"
#include "platform/forms/Screen.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

void RunPrintJob(PrintStatusWindow& status, GridControl& grid, PictureBox& box) {
    Catching(SourceText(Module::kPrintStatus, QStringLiteral("Timer")), [&] {
        PrintControlVariables& s = Settings();
        status.SetWindowPointer(kPointerHourglass);
        CalculagePrintDataSettings();
        // Both conditions must hold: three pages in one-page mode still go to PrintAllPages.
        if (s.iLayoutMode == LayoutMode::kOnePage && s.iTotalPages == 1) {
            status.SetStatusCaption(QStringLiteral("Page 1 of 1 is Printing"));
            // A single page has no steps to count, so the bar stands halfway while it prints: at
            // 50 for a maximum of 100.
            status.SetProgressValue(status.ProgressMax() / 2);
            Printer& printer = Printers::Current();
            printer.SetFontName(s.strPrinterFont);
            PrintPageNo(1);
            PrintReportHeader();
            const DataInfoRec r = s.DataInfo(s.iCurrPage);
            SendDataToPrinter(grid, box, r.sSCol, r.sECol, r.sSRow, r.sERow);
            printer.EndDoc();
            if (IsUiThread()) {
                QCoreApplication::processEvents();
            }
        } else {
            PrintAllPages(grid, box);
        }
        status.SetWindowPointer(kPointerDefault);
    });
}

}  // namespace KOLVEPreview
