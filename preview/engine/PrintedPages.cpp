// The printed sheet: page number, header block and the page's grid picture,
// and the job of all pages.
#include <cmath>

#include "core/Numeric.h"
#include "engine/EngineCommon.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/PictureBox.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

namespace {

// Where the grid picture starts, below the header block.
constexpr double kGridTop = 1500;

// CurrentX of a title line by its alignment; other values leave it.
void AlignLine(PrinterSurface& printer, qint16 align, const QString& text) {
    const PrintControlVariables& s = Settings();
    const double w = printer.TextWidth(text);
    switch (align) {
        case 1:
            printer.SetCurrentX(s.lLeftMargin);
            break;
        case 2:
            printer.SetCurrentX(printer.ScaleWidth() / 2 - w / 2);
            break;
        case 3:
            printer.SetCurrentX(printer.ScaleWidth() - (w + s.lRightMargin));
            break;
        default:
            break;
    }
}

void SetLineFont(PrinterSurface& printer, const QString& font, qint16 size) {
    printer.SetFontName(font);
    printer.SetFontSize(size);
    printer.SetFontBold(true);
}

}  // namespace

void PrintPageNo(qint16 pageNo) {
    Catching(EngineSource("PrintPageNo"), [&] {
        const PrintControlVariables& s = Settings();
        if (s.strPageNoPos.isEmpty()) {
            return;
        }
        Printer& printer = Printers::Current();
        const QString& where = s.strPageNoPos;
        if (where == QLatin1String("Top Left")) {
            printer.SetCurrentX(150);
            printer.SetCurrentY(100);
        } else if (where == QLatin1String("Top Right")) {
            printer.SetCurrentX(printer.ScaleWidth() - 1200);
            printer.SetCurrentY(100);
        } else if (where == QLatin1String("Bottom Left")) {
            printer.SetCurrentX(150);
            printer.SetCurrentY(printer.ScaleHeight() - 500);
        } else if (where == QLatin1String("Bottom Right")) {
            printer.SetCurrentX(printer.ScaleWidth() - 1200);
            printer.SetCurrentY(printer.ScaleHeight() - 500);
        }
        printer.SetFontSize(8);
        printer.SetFontBold(false);
        printer.Print(PageOfText(pageNo, s.iTotalPages));
    });
}

void PrintReportHeader() {
    Catching(EngineSource("PrintReportHeader"), [] {
        const PrintControlVariables& s = Settings();
        Printer& printer = Printers::Current();

        if (!s.strTitle1.isEmpty()) {
            SetLineFont(printer, s.strTitle1Font, s.iTitle1Size);
            printer.SetCurrentY(300);
            AlignLine(printer, s.iTitle1Align, s.strTitle1);
            printer.Print(s.strTitle1);
        }
        if (!s.strTitle2.isEmpty()) {
            SetLineFont(printer, s.strTitle2Font, s.iTitle2Size);
            printer.SetCurrentY(700);
            AlignLine(printer, s.iTitle2Align, s.strTitle2);
            printer.Print(s.strTitle2);
        }
        if (!s.strCurrDate.isEmpty()) {
            // Shares title 2's line, always right-aligned.
            SetLineFont(printer, s.strCurrDateFont, s.iCurrDateSize);
            printer.SetCurrentY(700);
            printer.SetCurrentX(printer.ScaleWidth() -
                                (printer.TextWidth(s.strCurrDate) + s.lRightMargin));
            printer.Print(s.strCurrDate);
        }
        if (!s.strTitle3.isEmpty()) {
            // Below title 2, measured in title 3's font.
            SetLineFont(printer, s.strTitle3Font, s.iTitle3Size);
            printer.SetCurrentY(printer.TextHeight(s.strTitle2) + 750);
            AlignLine(printer, s.iTitle3Align, s.strTitle3);
            printer.Print(s.strTitle3);
        }
        // Title 4 belongs to the preview's sheet only.
        if (s.bTitleSeprator) {
            printer.SetCurrentX(s.lLeftMargin);
            printer.SetCurrentY(printer.TextHeight(s.strTitle2) + 800 +
                                printer.TextHeight(s.strTitle3));
            const double x = printer.CurrentX();
            const double y = printer.CurrentY();
            printer.Line(x, y, printer.ScaleWidth() + x - s.lRightMargin, y, 0);
        }
    });
}

void SendDataToPrinter(GridControl& grid, PictureBox& box, float sSCol, float sECol, float sSRow,
                       float sERow) {
    Catching(EngineSource("SendDataToPrinter"), [&] {
        CopyGrid(grid, sSCol, sECol, sSRow, sERow);
        box.SetPicture(grid.GetPicture());
        box.SetPicture(box.Image());

        Printer& printer = Printers::Current();
        const double x = ToLong(std::fabs(printer.ScaleWidth() / 2 - box.ScaleWidth() / 2));
        printer.PaintPicture(box.GetPicture(), x, kGridTop);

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
