// The page-breaking arithmetic: cuts the report grid's rows against the page
// height and its columns into bands against the band width, and writes the
// page table. Reads only the grid's counts and sizes; draws nothing.
//
// Numbers follow the settings' rules: W and H are 16-bit and rounded half to
// even, running sums are 32-bit (an overflow raises 6), row counters Single.
#pragma once

#include <QtGlobal>
#include <optional>

#include "core/Contracts.h"
#include "core/PrintControlVariables.h"

namespace KOLVEPreview {

// The four layout modes.
namespace LayoutMode {
inline constexpr qint16 kRows = 1;     // rows split, all columns on each page
inline constexpr qint16 kOnePage = 2;  // the whole report on one page
inline constexpr qint16 kColumns = 3;  // columns split into bands, all rows on each page
inline constexpr qint16 kBoth = 4;     // rows and columns split
}  // namespace LayoutMode

class PageLayout {
  public:
    // The margin every page keeps below the header and around the grid.
    static constexpr double kReserved = 3000;
    // Added to every row height and column width (the grid lines).
    static constexpr qint32 kLineAllowance = 30;

    PageLayout(const GridControl& grid, double drawingWidth, double drawingHeight);

    qint16 BandWidth() const;   // W
    qint16 PageHeight() const;  // H

    // Sum of all column costs.
    qint32 TotalWidth() const;
    // iRowPages: 1 when the rows from sStartRow fit the drawing height less
    // the reserve, else more. A failure while summing counts as "they fit";
    // nullopt when the estimate itself fails (iRowPages then stays).
    std::optional<qint16> EstimateRowPages(float sStartRow) const;
    static qint16 ChooseMode(qint32 totalWidth, double drawingWidth, qint16 rowPages);

    // Mode 2: one record of the whole grid.
    void OnePage(PrintSettingsFields& s) const;
    // A grid with no data row or column to cut: one page of the headings.
    void HeadingsOnly(PrintSettingsFields& s) const;
    // Modes 1 and 4 (mode 4 crosses each row band with the column bands
    // already cut; with none, only the heading column, each row band is one
    // page). Writes the table record by record, so a failure leaves it as
    // far as it got.
    void CutRows(PrintSettingsFields& s) const;
    // Modes 3 and 4.
    void CutColumns(PrintSettingsFields& s) const;

    qint32 RowCost(int row) const;
    qint32 ColCost(int col) const;

  private:
    // The table of one page: rows from firstRow, columns from 1, to the last.
    void SinglePage(PrintSettingsFields& s, float firstRow) const;

    const GridControl& grid_;
    double drawingWidth_;
    double drawingHeight_;
};

// A Single row or column number as the grid takes it.
int GridIndex(float value);

}  // namespace KOLVEPreview
