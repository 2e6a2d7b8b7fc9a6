// The printed sheet: page number, header block and the page's grid picture,
// and the job of all pages.
#include "engine/EngineCommon.h"
#include "engine/PageComposition.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/PictureBox.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

namespace {

// The current printer, reached afresh at each drawing step: a header with
// nothing to draw never touches it, so a missing printer is reported only by
// the steps that use one.
class CurrentPrinterSurface final : public DrawingSurface {
  public:
    double ScaleWidth() const override { return Printers::Current().ScaleWidth(); }
    double ScaleHeight() const override { return Printers::Current().ScaleHeight(); }
    double CurrentX() const override { return Printers::Current().CurrentX(); }
    double CurrentY() const override { return Printers::Current().CurrentY(); }
    void SetCurrentX(double x) override { Printers::Current().SetCurrentX(x); }
    void SetCurrentY(double y) override { Printers::Current().SetCurrentY(y); }
    QString FontName() const override { return Printers::Current().FontName(); }
    double FontSize() const override { return Printers::Current().FontSize(); }
    bool FontBold() const override { return Printers::Current().FontBold(); }
    void SetFontName(const QString& name) override { Printers::Current().SetFontName(name); }
    void SetFontSize(double points) override { Printers::Current().SetFontSize(points); }
    void SetFontBold(bool bold) override { Printers::Current().SetFontBold(bold); }
    double TextWidth(const QString& text) const override {
        return Printers::Current().TextWidth(text);
    }
    double TextHeight(const QString& text) const override {
        return Printers::Current().TextHeight(text);
    }
    void Print(const QString& text) override { Printers::Current().Print(text); }
    void Line(double x1, double y1, double x2, double y2, unsigned color) override {
        Printers::Current().Line(x1, y1, x2, y2, color);
    }
    void PaintPicture(const Picture& picture, double x, double y) override {
        Printers::Current().PaintPicture(picture, x, y);
    }
};

}  // namespace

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
    Catching(EngineSource("PrintReportHeader"), [] {
        CurrentPrinterSurface printer;
        sheet::DrawHeader(printer, sheet::kPrintedSheet);
    });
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
            Printers::Current().NewPage();
            LetMessagesThrough();
        }
        Printers::Current().EndDoc();
    });
    if (!ended && Printers::HasCurrent()) {
        // The loop stopped before EndDoc: drop the unfinished job, or its
        // sheets would open the next one.
        Printers::Current().KillDoc();
    }
}

}  // namespace KOLVEPreview
