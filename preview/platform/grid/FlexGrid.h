// The grid control's implementation: what VSFlexGrid holds behind its
// pointer, and what the print side uses directly for its hidden working
// grids. See KOLVEPreview/VSFlexGrid.h for the members.
#pragma once

#include <KOLVEPreview/PlatformError.h>
#include <KOLVEPreview/VSFlexGrid.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/grid/GridControl.h"
#include "platform/grid/GridTexts.h"

namespace KOLVEPreview {

struct GridMetrics;  // measured font; shared by copies of a grid

class FlexGrid final : public GridControl {
  public:
    // An empty grid of 2 rows and 2 columns (one heading row and column, like
    // a new control), font Arial 8.
    FlexGrid();
    FlexGrid(int rows, int cols);
    FlexGrid(const FlexGrid&);
    FlexGrid& operator=(const FlexGrid&);
    FlexGrid(FlexGrid&&) noexcept;
    FlexGrid& operator=(FlexGrid&&) noexcept;
    ~FlexGrid() override;

    // Counts. Lowering Rows below FixedRows lowers FixedRows (the same for
    // columns); new rows and columns get the default sizes and no text.
    int Rows() const override { return rows_; }
    void SetRows(int rows) override;
    int Cols() const override { return cols_; }
    void SetCols(int cols) override;
    int FixedRows() const override { return fixedRows_; }
    void SetFixedRows(int fixedRows);  // at most Rows
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int fixedCols);  // at most Cols

    // Sizes. A row or column keeps the default size from the font until it is
    // given one; -1 gives it back the default.
    double ColWidth(int col) const override;
    void SetColWidth(int col, double width) override;
    double RowHeight(int row) const override;
    void SetRowHeight(int row, double height) override;
    double DefaultColWidth() const;   // ten average characters + padding
    double DefaultRowHeight() const;  // the font's line height + padding

    QString TextMatrix(int row, int col) const override;
    void SetTextMatrix(int row, int col, const QString& text) override;
    int ColAlignment(int col) const override;  // a GridAlignment, General by default
    void SetColAlignment(int col, int alignment) override;
    bool MergeCol(int col) const override;
    void SetMergeCol(int col, bool merge) override;

    int MergeCells() const override { return mergeCells_; }  // a GridMerge
    void SetMergeCells(int mode) override;
    QString FontName() const override { return fontName_; }
    void SetFontName(const QString& name) override;  // empty raises 380
    double FontSize() const override { return fontSize_; }
    void SetFontSize(double points) override;  // above 0, at most 2048
    bool FontBold() const { return fontBold_; }
    void SetFontBold(bool bold);
    int GridLines() const override { return gridLines_; }  // a GridLineStyle
    void SetGridLines(int style) override;
    double Width() const override { return width_; }
    void SetWidth(double width) override;
    double Height() const { return height_; }
    void SetHeight(double height);

    // Every column (or one) as wide as its widest text plus padding; a
    // column without text keeps its width.
    void AutoSizeColumns();
    void AutoSize(int col);
    void AutoSize(int firstCol, int lastCol);
    // Every row at least as high as the lines its texts take at their
    // columns' widths; rows of one line keep their height.
    void AutoSizeRows();
    QStringList CellLines(int row, int col) const override;
    double HeightOfLines(qint64 lines) const override;

    // Sum of all column widths and of all row heights: the picture's size.
    double TotalWidth() const;
    double TotalHeight() const;

    void Clear() override;
    Picture GetPicture() const override;

  private:
    using TextId = grid::GridTexts::Id;
    // A cell whose text is its own row's number ("1" in row 1) holds no
    // text: a report's row-number column costs nothing.
    static constexpr TextId kRowNumber = 0xFFFFFFFF;
    // Blocks of at most 256 rows and about 64 Ki cells: a wide grid gets
    // fewer rows a block, so that one text set costs no more than that.
    static constexpr int kMaxBlockShift = 8;
    static constexpr size_t kBlockCells = size_t{1} << 16;
    static int BlockShiftFor(int cols);

    GridMetrics& Metrics() const;
    TextId CellId(int row, int col) const {  // unchecked
        const auto& block = blocks_[static_cast<size_t>(row) >> blockShift_];
        if (block.empty()) {
            return grid::GridTexts::kEmpty;
        }
        const size_t inBlock = static_cast<size_t>(row) & ((size_t{1} << blockShift_) - 1);
        return block[inBlock * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
    }
    // The cell's text; a row number is written into `number`. Unchecked.
    const QString& Cell(int row, int col, QString& number) const;
    bool HasTexts() const;
    void Drop(TextId id) noexcept;  // one cell fewer shows the text
    // For each row, whether the cell merges with the one above it.
    std::vector<char> MergedWithAbove(int col, const std::vector<char>* leftColumn) const;
    void CheckRow(int row) const;
    void CheckCol(int col) const;
    void ResizeRows(int rows);
    void ResizeCols(int cols);
    // Rows of block `block` of a grid of `rows` rows, blocks of 2^shift rows.
    static size_t RowsInBlock(size_t block, int rows, int shift);

    int rows_ = 0, cols_ = 0;
    int fixedRows_ = 0, fixedCols_ = 0;
    // Sizes below 0 mean "the default from the font".
    std::vector<double> rowHeights_;
    std::vector<double> colWidths_;
    std::vector<std::uint8_t> colAlignments_;
    std::vector<bool> mergeCols_;
    // The cells' text ids in blocks of 2^blockShift_ rows, row by row, Cols
    // ids a row (the last block holds the rows left). A block is empty until
    // one of its cells gets a text, so a large grid costs only its sizes
    // until it is filled.
    std::vector<std::vector<TextId>> blocks_;
    int blockShift_ = kMaxBlockShift;  // BlockShiftFor(cols_)
    grid::GridTexts texts_;
    int mergeCells_ = kMergeNever;
    QString fontName_;
    double fontSize_ = 8;
    bool fontBold_ = false;
    int gridLines_ = kGridFlat;
    double width_ = 4800, height_ = 3600;
    // Shared by copies (same font); dropped when the font changes.
    mutable std::shared_ptr<GridMetrics> metrics_;
};

// The implementation a host's grid holds.
FlexGrid& GridOf(VSFlexGrid& grid);
const FlexGrid& GridOf(const VSFlexGrid& grid);

}  // namespace KOLVEPreview
