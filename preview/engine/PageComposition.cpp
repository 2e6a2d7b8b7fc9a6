/*
 * Draws the parts of a sheet: page number, header lines with their separator, and grid picture.
 * Texts, fonts and margins come from this thread's settings record, while SheetRules picks the
 * variations between sheets. The surface carries its font and current position from one call to
 * the next, so the order of the calls matters: text is measured and printed in the font set last.
 */
#include "engine/PageComposition.h"

#include "core/Numeric.h"
#include "core/PrintControlVariables.h"

namespace KOLVEPreview::sheet {

namespace {

// Moves CurrentX only. The width is taken in the surface's present font, so the font must be set
// first. On a surface 10000 wide, a text 2000 wide starts at 5000 - 1000 = 4000 when centred, and
// at 10000 - (2000 + 500) = 7500 when right-aligned with a right margin of 500.
void AlignLine(DrawingSurface& surface, qint16 align, const QString& text) {
    const PrintControlVariables& s = Settings();
    const double w = surface.TextWidth(text);
    switch (align) {
        case kAlignLeft:
            surface.SetCurrentX(s.lLeftMargin);
            break;
        case kAlignCenter:
            surface.SetCurrentX(surface.ScaleWidth() / 2 - w / 2);
            break;
        case kAlignRight:
            surface.SetCurrentX(surface.ScaleWidth() - (w + s.lRightMargin));
            break;
        default:
            break;
    }
}

// One bold title line; its top is worked out once its font is set, since
// the lower lines are measured in their own font.
template <class Top>
void TitleLine(DrawingSurface& surface, const QString& text, const QString& font, qint16 size,
               qint16 align, Top top) {
    // An empty line returns before touching the font, so the surface keeps the font of the line
    // printed before it.
    if (text.isEmpty()) {
        return;
    }
    surface.SetFontName(font);
    surface.SetFontSize(size);
    surface.SetFontBold(true);
    surface.SetCurrentY(top());
    AlignLine(surface, align, text);
    surface.Print(text);
}

void SetPageNoFont(DrawingSurface& surface) {
    surface.SetFontSize(kPageNoFontSize);
    surface.SetFontBold(false);
}

}  // namespace

void DrawPageNumber(DrawingSurface& surface, const SheetRules& rules, const QString& text,
                    QPointF origin) {
    const QString& where = Settings().strPageNoPos;
    if (where.isEmpty()) {
        return;
    }
    if (rules.pageNoFontFirst) {
        SetPageNoFont(surface);
    }
    const bool left = where == QLatin1String("Top Left") || where == QLatin1String("Bottom Left");
    const bool right =
        where == QLatin1String("Top Right") || where == QLatin1String("Bottom Right");
    // Any other non-empty position text leaves the current position alone, and the number is
    // printed there.
    if (left || right) {
        surface.SetCurrentX(left ? origin.x() + kPageNoLeft
                                 : surface.ScaleWidth() - kPageNoFromRight);
        surface.SetCurrentY(where.startsWith(QLatin1String("Top"))
                                ? origin.y() + kPageNoTop
                                : surface.ScaleHeight() - kPageNoFromBottom);
    }
    if (!rules.pageNoFontFirst) {
        SetPageNoFont(surface);
    }
    surface.Print(text);
}

void DrawHeader(DrawingSurface& surface, const SheetRules& rules) {
    const PrintControlVariables& s = Settings();
    TitleLine(surface, s.strTitle1, s.strTitle1Font, s.iTitle1Size, s.iTitle1Align,
              [] { return kTitle1Top; });
    TitleLine(surface, s.strTitle2, s.strTitle2Font, s.iTitle2Size, s.iTitle2Align,
              [] { return kTitle2Top; });
    // Shares title 2's line, always right-aligned by its own width.
    TitleLine(surface, s.strCurrDate, s.strCurrDateFont, s.iCurrDateSize, kAlignRight,
              [] { return kTitle2Top; });
    // Title 2's text is measured here in title 3's font: a height of 300 puts this line at 300 +
    // 750 = 1050.
    TitleLine(surface, s.strTitle3, s.strTitle3Font, s.iTitle3Size, s.iTitle3Align,
              [&] { return surface.TextHeight(s.strTitle2) + kTitle3Below; });
    if (rules.fourthTitle) {
        TitleLine(surface, s.strTitle4, s.strTitle4Font, s.iTitle4Size, s.iTitle4Align,
                  [&] { return surface.TextHeight(s.strTitle3) + kTitle4Below; });
    }
    if (s.bTitleSeprator) {
        // In the font the last line set.
        surface.SetCurrentX(s.lLeftMargin);
        // With both heights at 300 the separator lies at 300 + 800 + 300 = 1400, just above the
        // grid's top at 1500.
        surface.SetCurrentY(surface.TextHeight(s.strTitle2) + kSeparatorBelow +
                            surface.TextHeight(s.strTitle3));
        const double x = surface.CurrentX();
        const double y = surface.CurrentY();
        const double end = rules.separatorToRightMargin
                               ? surface.ScaleWidth() + x - s.lRightMargin
                               : surface.ScaleWidth() - 2.0 * s.lLeftMargin;
        surface.Line(x, y, end, y, 0);
    }
}

// An area 12000 wide and a grid 9000 wide give x = 6000 - 4500 = 1500. ToLong rounds a half to the
// even number, so 1500.5 also becomes 1500, and it raises an overflow when the distance does not
// fit 32 bits.
void PlaceGrid(DrawingSurface& surface, const Picture& grid, double gridWidth, double areaWidth) {
    // A picture wider than the area starts at its left edge: centred by the
    // distance alone, it would start right of centre and run off the sheet.
    const double x = gridWidth > areaWidth ? 0.0 : ToLong(areaWidth / 2 - gridWidth / 2);
    surface.PaintPicture(grid, x, kGridTop);
}

}  // namespace KOLVEPreview::sheet
