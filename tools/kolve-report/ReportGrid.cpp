#include "ReportGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KolveReport {

double BandWidth(double drawingWidth) {
    const double w = std::nearbyint(drawingWidth - 3000);  // halves to even
    return std::clamp(w, 0.0, 32767.0);
}

GridSizing CappedTo(GridSizing sizing, double drawingWidth) {
    const double band = BandWidth(drawingWidth);
    // At least 1, since FillGrid reads 0 as no limit and the clamp below needs an upper bound no
    // lower than 1. A width of 11000 gives a band of 8000 and 2940 for column 0.
    sizing.maxColWidth = std::max(band, 1.0);
    // Column 0 and a full band, each with the layout's 30 between columns.
    sizing.maxFirstColWidth = std::clamp(drawingWidth - band - 60, 1.0, sizing.maxColWidth);
    return sizing;
}

GridRows::GridRows(KOLVEPreview::VSFlexGrid& grid) : grid_(grid) {
    grid_.SetRows(2);
    grid_.SetCols(1);
    grid_.SetFixedRows(1);
    grid_.SetFixedCols(1);
    grid_.SetTextMatrix(0, 0, QStringLiteral("#"));
}

void GridRows::Headings(QStringList headings) {
    Widen(static_cast<int>(headings.size()));
    for (int c = 0; c < headings.size(); ++c) {
        grid_.SetTextMatrix(0, c + 1, headings[c]);
    }
}

void GridRows::Row(QStringList row) {
    Widen(static_cast<int>(row.size()));
    if (rows_ == grid_.Rows()) {
        // Room for rows to come in doubling steps: growing a row at a time
        // would reallocate the row sizes again and again.
        grid_.SetRows(rows_ > (1 << 30) ? std::numeric_limits<int>::max() : 2 * rows_);
    }
    const int r = rows_++;
    grid_.SetTextMatrix(r, 0, QString::number(r));
    for (int c = 0; c < row.size(); ++c) {
        grid_.SetTextMatrix(r, c + 1, row[c]);
    }
}

void GridRows::Widen(int dataCols) {
    if (dataCols <= dataCols_) {
        return;
    }
    dataCols_ = dataCols;
    if (dataCols_ + 1 > grid_.Cols()) {
        // Every widening lays out all cells again: widen by half at least,
        // so rows that each add a column cost no more than a few layouts.
        const qint64 wider = std::max<qint64>(dataCols_ + 1, grid_.Cols() + grid_.Cols() / 2);
        grid_.SetCols(static_cast<int>(std::min<qint64>(wider, std::numeric_limits<int>::max())));
    }
}

void GridRows::Finish() {
    grid_.SetRows(rows_);
    grid_.SetCols(dataCols_ + 1);
}

void SizeGrid(KOLVEPreview::VSFlexGrid& grid, const GridSizing& sizing) {
    const int rows = grid.Rows();
    const int cols = grid.Cols();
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
