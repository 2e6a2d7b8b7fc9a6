// One sheet of the report, composed the same way on the printer and on the
// preview's sheet surface: the page number, the header block and the page's
// grid picture. The callers draw the parts in that order, each under its own
// catching procedure; where the two sheets differ, SheetRules says how.
#pragma once

#include <QPointF>
#include <QString>
#include <QtGlobal>

#include "core/Contracts.h"

namespace KOLVEPreview::sheet {

// Where the parts go, in twips from the top left of the drawing area.
inline constexpr double kTitle1Top = 300;
inline constexpr double kTitle2Top = 700;       // title 2 and the date line
inline constexpr double kTitle3Below = 750;     // under title 2's height
inline constexpr double kTitle4Below = 15000;   // near the foot, under title 3's height
inline constexpr double kSeparatorBelow = 800;  // under titles 2 and 3
inline constexpr double kGridTop = 1500;

// The page number's corners: left and top from the origin, right and bottom
// from the far edges.
inline constexpr double kPageNoLeft = 150;
inline constexpr double kPageNoTop = 100;
inline constexpr double kPageNoFromRight = 1200;
inline constexpr double kPageNoFromBottom = 500;
inline constexpr double kPageNoFontSize = 8;

// The title lines' alignment codes; any other code keeps CurrentX.
inline constexpr qint16 kAlignLeft = 1;
inline constexpr qint16 kAlignCenter = 2;
inline constexpr qint16 kAlignRight = 3;

struct SheetRules {
    // The fourth title line is the preview's alone.
    bool fourthTitle;
    // The separator ends at the right margin measured from its start (the
    // printed sheet), or at the left margin from the right edge (the preview).
    bool separatorToRightMargin;
    // The page number's font is set before it is positioned (the preview) or after.
    bool pageNoFontFirst;
};

inline constexpr SheetRules kPrintedSheet{false, true, false};
inline constexpr SheetRules kPreviewSheet{true, false, true};

// The page number at strPageNoPos, offset by the surface's scale origin;
// nothing when strPageNoPos is empty.
void DrawPageNumber(DrawingSurface& surface, const SheetRules& rules, const QString& text,
                    QPointF origin = {});

// The title lines, the date line and the separator as the record asks.
void DrawHeader(DrawingSurface& surface, const SheetRules& rules);

// The grid picture at kGridTop, centred across a drawing area areaWidth wide,
// or at its left edge when the picture is wider.
void PlaceGrid(DrawingSurface& surface, const Picture& grid, double gridWidth, double areaWidth);

}  // namespace KOLVEPreview::sheet
