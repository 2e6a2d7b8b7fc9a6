#include "ReportGrid.h"

namespace KolveReport {

void FillGrid(KOLVEPreview::VSFlexGrid& grid, const ReportTable& table, const GridSizing& sizing) {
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
        const QStringList& row = table.rows[static_cast<size_t>(r - 1)];
        grid.SetTextMatrix(r, 0, QString::number(r));
        for (int c = 0; c < row.size(); ++c) {
            grid.SetTextMatrix(r, c + 1, row[c]);
        }
    }

    if (sizing.colWidth > 0) {
        for (int c = 0; c < cols; ++c) {
            grid.SetColWidth(c, sizing.colWidth);
        }
    } else {
        grid.AutoSizeColumns();
    }
    if (sizing.rowHeight > 0) {
        for (int r = 0; r < rows; ++r) {
            grid.SetRowHeight(r, sizing.rowHeight);
        }
    }
}

}  // namespace KolveReport
