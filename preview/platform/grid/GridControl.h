// What the component needs of a grid control: the host's report grid and the
// hidden working grids. Rows and columns count from 0; row 0 and column 0 are
// the headings. Widths and heights are twips. Every member may raise
// PlatformError (9, subscript out of range, for a bad row or column).
#pragma once

#include <QString>
#include <QStringList>

#include "platform/draw/Picture.h"

namespace KOLVEPreview {

class GridControl {
  public:
    virtual ~GridControl() = default;

    virtual int Rows() const = 0;
    virtual void SetRows(int rows) = 0;
    virtual int Cols() const = 0;
    virtual void SetCols(int cols) = 0;
    virtual int FixedRows() const = 0;

    virtual double ColWidth(int col) const = 0;
    virtual void SetColWidth(int col, double width) = 0;
    virtual double RowHeight(int row) const = 0;
    virtual void SetRowHeight(int row, double height) = 0;
    virtual QString TextMatrix(int row, int col) const = 0;
    virtual void SetTextMatrix(int row, int col, const QString& text) = 0;
    virtual int ColAlignment(int col) const = 0;
    virtual void SetColAlignment(int col, int alignment) = 0;
    virtual bool MergeCol(int col) const = 0;
    virtual void SetMergeCol(int col, bool merge) = 0;

    virtual int MergeCells() const = 0;
    virtual void SetMergeCells(int mode) = 0;
    virtual QString FontName() const = 0;
    virtual void SetFontName(const QString& name) = 0;
    virtual double FontSize() const = 0;
    virtual void SetFontSize(double points) = 0;
    virtual int GridLines() const = 0;
    virtual void SetGridLines(int style) = 0;
    virtual double Width() const = 0;  // the control's own width
    virtual void SetWidth(double width) = 0;

    // The lines a cell shows in a row tall enough for all of them: its text
    // wrapped at its column's width.
    virtual QStringList CellLines(int row, int col) const = 0;
    // The height of a row that shows `lines` lines of text.
    virtual double HeightOfLines(qint64 lines) const = 0;

    // No cell text is left; sizes and the row and column counts stay.
    virtual void Clear() = 0;
    // The whole grid, every row and column at its size, however small the
    // control itself is.
    virtual Picture GetPicture() const = 0;
};

}  // namespace KOLVEPreview
