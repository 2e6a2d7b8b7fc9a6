#include "ReportGrid.h"

#include <algorithm>
#include <cmath>

namespace KolveReport {

double BandWidth(double drawingWidth) {
    const double w = std::nearbyint(drawingWidth - 3000);  // halves to even
    return std::clamp(w, 0.0, 32767.0);
}

GridSizing CappedTo(GridSizing sizing, double drawingWidth) {
    const double band = BandWidth(drawingWidth);
    sizing.maxColWidth = std::max(band, 1.0);
    // Column 0 and a full band, each with the layout's 30 between columns.
    sizing.maxFirstColWidth = std::clamp(drawingWidth - band - 60, 1.0, sizing.maxColWidth);
    return sizing;
}

void FillGrid(KOLVEPreview::VSFlexGrid& grid, ReportTable table, const GridSizing& sizing) {
    const int dataCols = table.ColumnCount();
    const int rows = static_cast<int>(table.rows.size()) + 1;
    const int cols = dataCols + 1;
    grid.SetRows(rows);
    grid.SetCols(cols);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);

    grid.SetTextMatrix(0, 0, QStringLiteral("#"));
    for (int c = 0; c < table.headings.size(); ++c) {
        grid.SetTextMatrix(0, c + 1, table.headings[c]);
    }
    for (int r = 1; r < rows; ++r) {
        const QStringList& row = table.rows.front();
        grid.SetTextMatrix(r, 0, QString::number(r));
        for (int c = 0; c < row.size(); ++c) {
            grid.SetTextMatrix(r, c + 1, row[c]);
        }
        // The grid shares the texts; the row itself is no longer needed.
        table.rows.pop_front();
    }

    if (sizing.colWidth > 0) {
        for (int c = 0; c < cols; ++c) {
            grid.SetColWidth(c, sizing.colWidth);
        }
    } else {
        grid.AutoSizeColumns();
    }
    for (int c = 0; c < cols; ++c) {
        const double limit = c == 0 ? sizing.maxFirstColWidth : sizing.maxColWidth;
        if (limit > 0 && grid.ColWidth(c) > limit) {
            grid.SetColWidth(c, limit);
        }
    }
    if (sizing.rowHeight > 0) {
        for (int r = 0; r < rows; ++r) {
            grid.SetRowHeight(r, sizing.rowHeight);
        }
    }
    grid.AutoSizeRows();
}

}  // namespace KolveReport
