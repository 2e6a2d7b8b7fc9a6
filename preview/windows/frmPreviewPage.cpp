// Building a preview page: the framed grid picture, the page number and the
// header on the sheet surface, and the result presented in the current view.
#include <cmath>

#include "core/LogError.h"
#include "core/Numeric.h"
#include "core/PrintControlVariables.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/print/Printers.h"
#include "windows/frmPreview.h"
#include "windows/frmPreviewControls.h"

namespace KOLVEPreview {

namespace {

// The start of a header line by its alignment; other codes keep CurrentX.
void AlignLine(DrawingSurface& surface, qint16 align, const QString& text) {
    const PrintControlVariables& s = Settings();
    const double w = surface.TextWidth(text);
    switch (align) {
        case 1:
            surface.SetCurrentX(s.lLeftMargin);
            break;
        case 2:
            surface.SetCurrentX(surface.ScaleWidth() / 2 - w / 2);
            break;
        case 3:
            surface.SetCurrentX(surface.ScaleWidth() - (w + s.lRightMargin));
            break;
        default:
            break;
    }
}

void UseFont(DrawingSurface& surface, const QString& name, qint16 size) {
    surface.SetFontName(name);
    surface.SetFontSize(size);
    surface.SetFontBold(true);
}

}  // namespace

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

        const qint32 x = ToLong(std::abs(printer.ScaleWidth() - c.pbTemp.ScaleWidth()) / 2);
        c.pbTempData.PaintPicture(c.pbTemp.GetPicture(), x, 1500);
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
    CatchingProcedure("DisplayHeader", false, [&] {
        const PrintControlVariables& s = Settings();
        if (!s.strTitle1.isEmpty()) {
            UseFont(pbData, s.strTitle1Font, s.iTitle1Size);
            pbData.SetCurrentY(300);
            AlignLine(pbData, s.iTitle1Align, s.strTitle1);
            pbData.Print(s.strTitle1);
        }
        if (!s.strTitle2.isEmpty()) {
            UseFont(pbData, s.strTitle2Font, s.iTitle2Size);
            pbData.SetCurrentY(700);
            AlignLine(pbData, s.iTitle2Align, s.strTitle2);
            pbData.Print(s.strTitle2);
        }
        if (!s.strCurrDate.isEmpty()) {
            UseFont(pbData, s.strCurrDateFont, s.iCurrDateSize);
            pbData.SetCurrentY(700);
            pbData.SetCurrentX(pbData.ScaleWidth() -
                               (pbData.TextWidth(s.strCurrDate) + s.lRightMargin));
            pbData.Print(s.strCurrDate);
        }
        if (!s.strTitle3.isEmpty()) {
            UseFont(pbData, s.strTitle3Font, s.iTitle3Size);
            pbData.SetCurrentY(pbData.TextHeight(s.strTitle2) + 750);
            AlignLine(pbData, s.iTitle3Align, s.strTitle3);
            pbData.Print(s.strTitle3);
        }
        // The fourth line sits near the foot of the sheet.
        if (!s.strTitle4.isEmpty()) {
            UseFont(pbData, s.strTitle4Font, s.iTitle4Size);
            pbData.SetCurrentY(pbData.TextHeight(s.strTitle3) + 15000);
            AlignLine(pbData, s.iTitle4Align, s.strTitle4);
            pbData.Print(s.strTitle4);
        }
        if (s.bTitleSeprator) {
            pbData.SetCurrentX(s.lLeftMargin);
            pbData.SetCurrentY(pbData.TextHeight(s.strTitle2) + 800 +
                               pbData.TextHeight(s.strTitle3));
            const double y = pbData.CurrentY();
            pbData.Line(pbData.CurrentX(), y, pbData.ScaleWidth() - 2.0 * s.lLeftMargin, y, 0);
        }
    });
}

void frmPreview::DisplayPageNoForPreview() {
    CatchingAndUnload("DisplayPageNoForPreview", [this] {
        const QString& position = Settings().strPageNoPos;
        if (position.isEmpty()) {
            return;
        }
        Controls& c = C();
        PictureBox& sheet = c.pbTempData;
        sheet.SetFontSize(8);
        sheet.SetFontBold(false);
        if (position == QLatin1String("Top Left")) {
            sheet.SetCurrentX(sheet.ScaleLeft() + 150);
            sheet.SetCurrentY(sheet.ScaleTop() + 100);
        } else if (position == QLatin1String("Top Right")) {
            sheet.SetCurrentX(sheet.ScaleWidth() - 1200);
            sheet.SetCurrentY(sheet.ScaleTop() + 100);
        } else if (position == QLatin1String("Bottom Left")) {
            sheet.SetCurrentX(sheet.ScaleLeft() + 150);
            sheet.SetCurrentY(sheet.ScaleHeight() - 500);
        } else if (position == QLatin1String("Bottom Right")) {
            sheet.SetCurrentX(sheet.ScaleWidth() - 1200);
            sheet.SetCurrentY(sheet.ScaleHeight() - 500);
        }
        sheet.Print(c.lbPageNo->text());
    });
}

}  // namespace KOLVEPreview
