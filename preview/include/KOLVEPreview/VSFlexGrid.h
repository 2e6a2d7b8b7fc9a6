// The grid control: the host fills one with its report and hands it to
// IPrinter; the print side keeps hidden ones as working grids. A plain object
// (no widget): it works without being shown, and its Picture is the whole
// grid drawn as a display list in twips.
//
// Rows and columns count from 0. The first FixedRows rows and FixedCols
// columns are headings: drawn on a shaded background. Sizes are twips. A row
// or column index outside the grid raises PlatformError 9; a negative count
// or size, or an unknown code, raises 380.
#pragma once

#include <KOLVEPreview/Export.h>
#include <KOLVEPreview/PlatformError.h>

#include <QString>
#include <memory>

namespace KOLVEPreview {

// ColAlignment codes (the familiar flex-grid ones). General puts text on the
// left and numbers on the right, centred vertically.
enum GridAlignment : int {
    kAlignLeftTop = 0,
    kAlignLeftCenter = 1,
    kAlignLeftBottom = 2,
    kAlignCenterTop = 3,
    kAlignCenterCenter = 4,
    kAlignCenterBottom = 5,
    kAlignRightTop = 6,
    kAlignRightCenter = 7,
    kAlignRightBottom = 8,
    kAlignGeneral = 9,
};

// MergeCells modes. Only vertical merging exists: in a column whose MergeCol
// is set, adjacent cells with equal, non-empty text become one cell. Heading
// rows never merge with data rows.
enum GridMerge : int {
    kMergeNever = 0,
    kMergeFree = 1,             // merge wherever MergeCol allows
    kMergeRestrictRows = 2,     // as Free (there is no row merging)
    kMergeRestrictColumns = 3,  // also only where the column to the left merged
    kMergeRestrictAll = 4,      // as RestrictColumns
    kMergeFixedOnly = 5,        // only heading cells merge
};

// GridLines styles. Flat, inset and raised all print as thin grey lines.
enum GridLineStyle : int {
    kGridNone = 0,
    kGridFlat = 1,
    kGridInset = 2,
    kGridRaised = 3,
};

class FlexGrid;

class KOLVE_PREVIEW_EXPORT VSFlexGrid {
  public:
    // An empty grid of 2 rows and 2 columns (one heading row and column, like
    // a new control), font Arial 8.
    VSFlexGrid();
    VSFlexGrid(int rows, int cols);
    VSFlexGrid(const VSFlexGrid&);
    VSFlexGrid& operator=(const VSFlexGrid&);
    // The grid moved from is an empty one (0 rows, 0 columns).
    VSFlexGrid(VSFlexGrid&&);
    VSFlexGrid& operator=(VSFlexGrid&&) noexcept;
    ~VSFlexGrid();

    // Counts. Lowering Rows below FixedRows lowers FixedRows (the same for
    // columns); new rows and columns get the default sizes and no text.
    int Rows() const;
    void SetRows(int rows);
    int Cols() const;
    void SetCols(int cols);
    int FixedRows() const;
    void SetFixedRows(int fixedRows);  // at most Rows
    int FixedCols() const;
    void SetFixedCols(int fixedCols);  // at most Cols

    // Sizes. A row or column keeps the default size from the font until it is
    // given one; -1 gives it back the default.
    double ColWidth(int col) const;
    void SetColWidth(int col, double width);
    double RowHeight(int row) const;
    void SetRowHeight(int row, double height);
    double DefaultColWidth() const;   // ten average characters + padding
    double DefaultRowHeight() const;  // the font's line height + padding

    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    int ColAlignment(int col) const;  // a GridAlignment, General by default
    void SetColAlignment(int col, int alignment);
    bool MergeCol(int col) const;
    void SetMergeCol(int col, bool merge);

    int MergeCells() const;  // a GridMerge
    void SetMergeCells(int mode);
    QString FontName() const;
    void SetFontName(const QString& name);  // empty raises 380
    double FontSize() const;
    void SetFontSize(double points);  // above 0, at most 2048
    bool FontBold() const;
    void SetFontBold(bool bold);
    int GridLines() const;  // a GridLineStyle
    void SetGridLines(int style);
    double Width() const;
    void SetWidth(double width);
    double Height() const;
    void SetHeight(double height);

    // Every column (or one) as wide as its widest text plus padding; a
    // column without text keeps its width.
    void AutoSizeColumns();
    void AutoSize(int col);
    void AutoSize(int firstCol, int lastCol);

    // Every row at least as high as the lines its texts take at their
    // columns' widths: a row shows one line, and a row high enough for more
    // wraps a longer text into its cell. Rows of one line keep their height.
    void AutoSizeRows();

    // Sum of all column widths and of all row heights: the size of the
    // grid's picture.
    double TotalWidth() const;
    double TotalHeight() const;

    // No cell text is left; sizes and the counts stay.
    void Clear();

  private:
    friend FlexGrid& GridOf(VSFlexGrid&);
    friend const FlexGrid& GridOf(const VSFlexGrid&);
    std::unique_ptr<FlexGrid> d_;
};

}  // namespace KOLVEPreview
