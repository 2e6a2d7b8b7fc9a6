// Puts a report into the grid the print side prints: row 0 holds the
// headings, column 0 the row numbers (1 for the first data row), so every
// page repeats both.
#pragma once

#include <KOLVEPreview/VSFlexGrid.h>

#include "ReportTable.h"

namespace KolveReport {

struct GridSizing {
    double rowHeight = 0;  // twips for every row; 0: the grid's font decides
    double colWidth = 0;   // twips for every column; 0: the widest text decides
    // The widest a column may be (0: no limit): what one band of a page
    // holds. Column 0, repeated beside every band, gets what the drawing
    // width has to spare beyond a band, so a band with it stays on the sheet.
    double maxColWidth = 0;
    double maxFirstColWidth = 0;
};

// The band width of a page `drawingWidth` wide, as the page layout cuts
// columns: the drawing width less 3000, a whole 16-bit number.
double BandWidth(double drawingWidth);
// Limits for a page of that drawing width.
GridSizing CappedTo(GridSizing sizing, double drawingWidth);

// Puts the rows into the grid as a reader hands them over, so a large report
// is held only as the grid's cells. The grid grows as rows come and is cut
// to the report's own size by Finish; until then it may hold spare rows and
// columns.
class GridRows final : public RowSink {
  public:
    explicit GridRows(KOLVEPreview::VSFlexGrid& grid);

    void Headings(QStringList headings) override;
    void Row(QStringList row) override;
    void Finish();

    qsizetype DataRows() const { return rows_ - 1; }

  private:
    void Widen(int dataCols);

    KOLVEPreview::VSFlexGrid& grid_;
    int rows_ = 1;      // filled, the heading row with them
    int dataCols_ = 0;  // the widest row or the headings
};

// Sizes a filled grid's rows and columns for the page. Columns wider than
// their limit are capped and their longer texts wrap: the rows grow to hold
// the lines. Needs the application object.
void SizeGrid(KOLVEPreview::VSFlexGrid& grid, const GridSizing& sizing);

}  // namespace KolveReport
