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
};

void FillGrid(KOLVEPreview::VSFlexGrid& grid, const ReportTable& table, const GridSizing& sizing);

}  // namespace KolveReport
