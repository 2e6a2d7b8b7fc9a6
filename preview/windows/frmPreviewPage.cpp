// Building a preview page: the framed grid picture, the page number and the
// header on the sheet surface, and the result presented in the current view.
#include "core/LogError.h"
#include "core/Numeric.h"
#include "core/PrintControlVariables.h"
#include "engine/PageComposition.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/print/Printers.h"
#include "windows/frmPreview.h"
#include "windows/frmPreviewControls.h"

namespace KOLVEPreview {

void frmPreview::BuildGridPicture(float sSCol, float sECol, float sSRow, float sERow) {
    Controls& c = C();
    CopyGrid(c.GData, sSCol, sECol, sSRow, sERow);
    c.pbTemp.SetAutoRedraw(true);
    c.pbTemp.SetPicture(c.GData.GetPicture());
    c.pbTemp.LineBox(0, 0, c.pbTemp.ScaleWidth(), c.pbTemp.ScaleHeight(), c.pbTemp.ForeColor());
    // The frame belongs to the grid picture from now on, also when printed.
    c.pbTemp.SetPicture(c.pbTemp.Image());
}

void frmPreview::CopyMorePagesA(float sSCol, float sECol, float sSRow, float sERow) {
    CatchingAndUnload("CopyMorePagesA", [&] {
        Controls& c = Loaded();
        const Printer& printer = CurrentPrinter();
        c.pbTempData.SetPicture(Picture());
        c.pbData.SetPicture(Picture());
        c.pbTemp.SetPicture(Picture());

        BuildGridPicture(sSCol, sECol, sSRow, sERow);
        workSurfacesReused_ = false;  // they hold the page being shown again

        if (!Settings().strPageNoPos.isEmpty()) {
            DisplayPageNoForPreview();
            if (!IsLoaded()) {
                return;
            }
        }
        DisplayHeader(c.pbTempData);

        // Centred across the printer's drawing area, as it will print.
        sheet::PlaceGrid(c.pbTempData, c.pbTemp.GetPicture(), c.pbTemp.ScaleWidth(),
                         printer.ScaleWidth());
        c.pbTempData.SetPicture(c.pbTempData.Image());

        if (!bFitToWindow) {
            c.pbData.SetHeight(ToLong(printer.Height()));
            c.pbData.SetPicture(c.pbTempData.GetPicture());
        } else {
            c.pbData.PaintPicture(c.pbTempData.GetPicture(), 500, 100, c.pbData.ScaleWidth() - 500,
                                  c.pbData.ScaleHeight() - 500);
        }
    });
}

void frmPreview::DisplayHeader(DrawingSurface& pbData) {
    CatchingProcedure("DisplayHeader", false,
                      [&] { sheet::DrawHeader(pbData, sheet::kPreviewSheet); });
}

void frmPreview::DisplayPageNoForPreview() {
    CatchingAndUnload("DisplayPageNoForPreview", [this] {
        if (Settings().strPageNoPos.isEmpty()) {
            return;
        }
        Controls& c = C();
        PictureBox& surface = c.pbTempData;
        sheet::DrawPageNumber(surface, sheet::kPreviewSheet, c.lbPageNo->text(),
                              QPointF(surface.ScaleLeft(), surface.ScaleTop()));
    });
}

}  // namespace KOLVEPreview
