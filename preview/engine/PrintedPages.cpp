// The printed sheet: page number, header block and the page's grid picture,
// and the job of all pages.
#include "engine/EngineCommon.h"
#include "engine/PageComposition.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/PictureBox.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

void PrintPageNo(qint16 pageNo) {
    Catching(EngineSource("PrintPageNo"), [&] {
        const PrintControlVariables& s = Settings();
        if (s.strPageNoPos.isEmpty()) {
            return;
        }
        sheet::DrawPageNumber(Printers::Current(), sheet::kPrintedSheet,
                              PageOfText(pageNo, s.iTotalPages));
    });
}

void PrintReportHeader() {
    Catching(EngineSource("PrintReportHeader"),
             [] { sheet::DrawHeader(Printers::Current(), sheet::kPrintedSheet); });
}

void SendDataToPrinter(GridControl& grid, PictureBox& box, float sSCol, float sECol, float sSRow,
                       float sERow) {
    Catching(EngineSource("SendDataToPrinter"), [&] {
        CopyGrid(grid, sSCol, sECol, sSRow, sERow);
        box.SetPicture(grid.GetPicture());
        box.SetPicture(box.Image());

        Printer& printer = Printers::Current();
        sheet::PlaceGrid(printer, box.GetPicture(), box.ScaleWidth(), printer.ScaleWidth());

        PrintControlVariables& s = Settings();
        if (!s.bPreviewMode) {
            PrintStatusWindow& status = s.frmPrintStatus();
            status.SetProgressValue(status.ProgressMax());
            LetMessagesThrough();
        }
    });
}

void PrintAllPages(GridControl& grid, PictureBox& box) {
    const bool ended = Catching(EngineSource("PrintAllPages"), [&] {
        PrintControlVariables& s = Settings();
        Printer& printer = Printers::Current();
        const int total = s.iTotalPages;
        for (int p = 1; p <= total; ++p) {
            if (!s.bPreviewMode) {
                PrintStatusWindow& status = s.frmPrintStatus();
                status.SetStatusCaption(PageOfText(p, total));
                status.SetProgressValue(status.ProgressMin());
                status.SetProgressValue(status.ProgressMax() / 2);
            }
            PrintPageNo(static_cast<qint16>(p));
            PrintReportHeader();
            const DataInfoRec page = s.DataInfo(p);
            SendDataToPrinter(grid, box, page.sSCol, page.sECol, page.sSRow, page.sERow);
            // A NewPage that nothing follows adds no sheet, so the last one is harmless.
            printer.NewPage();
            LetMessagesThrough();
        }
        printer.EndDoc();
    });
    if (!ended && Printers::HasCurrent()) {
        // The loop stopped before EndDoc: drop the unfinished job, or its
        // sheets would open the next one.
        Printers::Current().KillDoc();
    }
}

}  // namespace KOLVEPreview
