#include "platform/grid/FlexGrid.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "platform/base/Application.h"
#include "platform/draw/TextMetrics.h"
#include "platform/grid/GridMetrics.h"

namespace KOLVEPreview {

namespace {

constexpr int kErrOutOfMemory = 7;
constexpr double kDefaultSize = -1;  // stored for "the default from the font"
using grid::kPadX;
using grid::kPadY;
using grid::OneLine;

[[noreturn]] void OutOfRange() {
    throw PlatformError(kErrSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

[[noreturn]] void InvalidValue(const QString& what) {
    throw PlatformError(kErrInvalidPropertyValue,
                        QStringLiteral("Invalid property value (%1)").arg(what));
}

[[noreturn]] void OutOfMemory() {
    throw PlatformError(kErrOutOfMemory, QStringLiteral("Out of memory"));
}

double CheckedSize(double size, const char* what) {
    if (size == kDefaultSize) {
        return kDefaultSize;
    }
    if (!(size >= 0) || !std::isfinite(size)) {
        InvalidValue(QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(size));
    }
    return size;
}

}  // namespace

FlexGrid::FlexGrid() : FlexGrid(2, 2) {}

FlexGrid::FlexGrid(int rows, int cols) : fontName_(QStringLiteral("Arial")) {
    SetRows(rows);
    SetCols(cols);
    fixedRows_ = std::min(1, rows_);
    fixedCols_ = std::min(1, cols_);
}

FlexGrid::FlexGrid(const FlexGrid&) = default;
FlexGrid& FlexGrid::operator=(const FlexGrid&) = default;

FlexGrid::FlexGrid(FlexGrid&& other) noexcept {
    *this = std::move(other);
}

FlexGrid& FlexGrid::operator=(FlexGrid&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    rows_ = std::exchange(other.rows_, 0);
    cols_ = std::exchange(other.cols_, 0);
    fixedRows_ = std::exchange(other.fixedRows_, 0);
    fixedCols_ = std::exchange(other.fixedCols_, 0);
    rowHeights_ = std::move(other.rowHeights_);
    colWidths_ = std::move(other.colWidths_);
    colAlignments_ = std::move(other.colAlignments_);
    mergeCols_ = std::move(other.mergeCols_);
    cells_ = std::move(other.cells_);
    // The moved-from grid is a valid empty one.
    other.rowHeights_.clear();
    other.colWidths_.clear();
    other.colAlignments_.clear();
    other.mergeCols_.clear();
    other.cells_.clear();
    mergeCells_ = other.mergeCells_;
    fontName_ = other.fontName_;
    fontSize_ = other.fontSize_;
    fontBold_ = other.fontBold_;
    gridLines_ = other.gridLines_;
    width_ = other.width_;
    height_ = other.height_;
    metrics_ = other.metrics_;
    return *this;
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::CheckRow(int row) const {
    if (row < 0 || row >= rows_) {
        OutOfRange();
    }
}

void FlexGrid::CheckCol(int col) const {
    if (col < 0 || col >= cols_) {
        OutOfRange();
    }
}

void FlexGrid::SetRows(int rows) {
    if (rows < 0) {
        InvalidValue(QStringLiteral("Rows %1").arg(rows));
    }
    if (rows == rows_) {
        return;
    }
    const size_t oldRows = rowHeights_.size();
    try {
        rowHeights_.resize(static_cast<size_t>(rows), kDefaultSize);
        ResizeCells(rows, cols_);
    } catch (const std::bad_alloc&) {
        rowHeights_.resize(oldRows);  // shrinking: cannot fail
        OutOfMemory();
    }
    rows_ = rows;
    fixedRows_ = std::min(fixedRows_, rows_);
}

void FlexGrid::SetCols(int cols) {
    if (cols < 0) {
        InvalidValue(QStringLiteral("Cols %1").arg(cols));
    }
    if (cols == cols_) {
        return;
    }
    auto widths = colWidths_;
    auto alignments = colAlignments_;
    auto merges = mergeCols_;
    try {
        widths.resize(static_cast<size_t>(cols), kDefaultSize);
        alignments.resize(static_cast<size_t>(cols), kAlignGeneral);
        merges.resize(static_cast<size_t>(cols), false);
        ResizeCells(rows_, cols);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    colWidths_ = std::move(widths);
    colAlignments_ = std::move(alignments);
    mergeCols_ = std::move(merges);
    cols_ = cols;
    fixedCols_ = std::min(fixedCols_, cols_);
}

// Drops the texts outside the new shape. Only growing the rows allocates.
void FlexGrid::ResizeCells(int rows, int cols) {
    if (cells_.empty()) {
        return;
    }
    cells_.resize(static_cast<size_t>(rows));
    if (cols < cols_) {
        for (auto& row : cells_) {
            if (row.size() > static_cast<size_t>(cols)) {
                row.resize(static_cast<size_t>(cols));
            }
        }
    }
}

const QString& FlexGrid::Cell(int row, int col) const {
    static const QString kNoText;
    if (cells_.empty()) {
        return kNoText;
    }
    const auto& texts = cells_[static_cast<size_t>(row)];
    return static_cast<size_t>(col) < texts.size() ? texts[static_cast<size_t>(col)] : kNoText;
}

void FlexGrid::SetFixedRows(int fixedRows) {
    if (fixedRows < 0 || fixedRows > rows_) {
        InvalidValue(QStringLiteral("FixedRows %1").arg(fixedRows));
    }
    fixedRows_ = fixedRows;
}

void FlexGrid::SetFixedCols(int fixedCols) {
    if (fixedCols < 0 || fixedCols > cols_) {
        InvalidValue(QStringLiteral("FixedCols %1").arg(fixedCols));
    }
    fixedCols_ = fixedCols;
}

GridMetrics& FlexGrid::Metrics() const {
    // The font setters drop the metrics, so this is one test on the hot path.
    if (!metrics_) {
        const FontSpec font{fontName_, fontSize_, fontBold_};
        EnsureApplication();
        const ResolvedFont& resolved = ThreadFontCache().Get(font);
        auto metrics = std::make_shared<GridMetrics>();
        metrics->font = font;
        metrics->lineHeight = resolved.lineHeight;
        metrics->defaultRowHeight = std::round(resolved.lineHeight + 2 * kPadY);
        metrics->defaultColWidth = std::round(resolved.metrics.averageCharWidth() * 10 + 2 * kPadX);
        metrics_ = std::move(metrics);
    }
    return *metrics_;
}

double FlexGrid::DefaultColWidth() const {
    return Metrics().defaultColWidth;
}
double FlexGrid::DefaultRowHeight() const {
    return Metrics().defaultRowHeight;
}

double FlexGrid::ColWidth(int col) const {
    CheckCol(col);
    const double width = colWidths_[static_cast<size_t>(col)];
    return width < 0 ? Metrics().defaultColWidth : width;
}

void FlexGrid::SetColWidth(int col, double width) {
    CheckCol(col);
    colWidths_[static_cast<size_t>(col)] = CheckedSize(width, "ColWidth");
}

double FlexGrid::RowHeight(int row) const {
    CheckRow(row);
    const double height = rowHeights_[static_cast<size_t>(row)];
    return height < 0 ? Metrics().defaultRowHeight : height;
}

void FlexGrid::SetRowHeight(int row, double height) {
    CheckRow(row);
    rowHeights_[static_cast<size_t>(row)] = CheckedSize(height, "RowHeight");
}

QString FlexGrid::TextMatrix(int row, int col) const {
    CheckRow(row);
    CheckCol(col);
    return Cell(row, col);
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text) {
    CheckRow(row);
    CheckCol(col);
    if (text.isEmpty() && Cell(row, col).isEmpty()) {
        return;
    }
    try {
        if (cells_.empty()) {
            cells_.resize(static_cast<size_t>(rows_));
        }
        auto& texts = cells_[static_cast<size_t>(row)];
        if (texts.size() <= static_cast<size_t>(col)) {
            texts.resize(static_cast<size_t>(cols_));
        }
        texts[static_cast<size_t>(col)] = text;
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}

int FlexGrid::ColAlignment(int col) const {
    CheckCol(col);
    return colAlignments_[static_cast<size_t>(col)];
}

void FlexGrid::SetColAlignment(int col, int alignment) {
    CheckCol(col);
    if (alignment < kAlignLeftTop || alignment > kAlignGeneral) {
        InvalidValue(QStringLiteral("ColAlignment %1").arg(alignment));
    }
    colAlignments_[static_cast<size_t>(col)] = static_cast<std::uint8_t>(alignment);
}

bool FlexGrid::MergeCol(int col) const {
    CheckCol(col);
    return mergeCols_[static_cast<size_t>(col)];
}

void FlexGrid::SetMergeCol(int col, bool merge) {
    CheckCol(col);
    mergeCols_[static_cast<size_t>(col)] = merge;
}

void FlexGrid::SetMergeCells(int mode) {
    if (mode < kMergeNever || mode > kMergeFixedOnly) {
        InvalidValue(QStringLiteral("MergeCells %1").arg(mode));
    }
    mergeCells_ = mode;
}

void FlexGrid::SetFontName(const QString& name) {
    if (name.trimmed().isEmpty()) {
        InvalidValue(QStringLiteral("FontName is empty"));
    }
    if (name != fontName_) {
        metrics_.reset();
    }
    fontName_ = name;
}

void FlexGrid::SetFontSize(double points) {
    if (!(points > 0 && points <= 2048)) {
        InvalidValue(QStringLiteral("FontSize %1").arg(points));
    }
    if (points != fontSize_) {
        metrics_.reset();
    }
    fontSize_ = points;
}

void FlexGrid::SetFontBold(bool bold) {
    if (bold != fontBold_) {
        metrics_.reset();
    }
    fontBold_ = bold;
}

void FlexGrid::SetGridLines(int style) {
    if (style < kGridNone || style > kGridRaised) {
        InvalidValue(QStringLiteral("GridLines %1").arg(style));
    }
    gridLines_ = style;
}

void FlexGrid::SetWidth(double width) {
    if (!(width >= 0) || !std::isfinite(width)) {
        InvalidValue(QStringLiteral("Width %1").arg(width));
    }
    width_ = width;
}

void FlexGrid::SetHeight(double height) {
    if (!(height >= 0) || !std::isfinite(height)) {
        InvalidValue(QStringLiteral("Height %1").arg(height));
    }
    height_ = height;
}

void FlexGrid::AutoSizeColumns() {
    if (cols_ > 0) {
        AutoSize(0, cols_ - 1);
    }
}

void FlexGrid::AutoSize(int col) {
    AutoSize(col, col);
}

void FlexGrid::AutoSize(int firstCol, int lastCol) {
    CheckCol(firstCol);
    CheckCol(lastCol);
    if (firstCol > lastCol) {
        std::swap(firstCol, lastCol);
    }
    if (cells_.empty()) {
        return;
    }
    GridMetrics& metrics = Metrics();
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    for (int c = firstCol; c <= lastCol; ++c) {
        double widest = 0;
        for (int r = 0; r < rows_; ++r) {
            const QString& text = Cell(r, c);
            if (text.isEmpty()) {
                continue;
            }
            double width = 0;
            if (!widths.TableWidth(text, width, std::numeric_limits<double>::infinity())) {
                width = widths.Width(OneLine(text));
            }
            widest = std::max(widest, width);
        }
        if (widest > 0) {
            colWidths_[static_cast<size_t>(c)] = std::ceil(widest + 2 * kPadX);
        }
    }
}

void FlexGrid::AutoSizeRows() {
    if (cells_.empty()) {
        return;
    }
    GridMetrics& metrics = Metrics();
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    for (int r = 0; r < rows_; ++r) {
        qsizetype lines = 1;
        for (int c = 0; c < cols_; ++c) {
            const QString& text = Cell(r, c);
            const double room = ColWidth(c) - 2 * kPadX;
            if (text.isEmpty() || room <= 0 || widths.FitsOneLine(text, room)) {
                continue;
            }
            lines = std::max(lines, widths.WrappedCount(text, room));
        }
        const double height = HeightOfLines(lines);
        if (lines > 1 && height > RowHeight(r)) {
            rowHeights_[static_cast<size_t>(r)] = height;
        }
    }
}

QStringList FlexGrid::CellLines(int row, int col) const {
    CheckRow(row);
    CheckCol(col);
    const QString& text = Cell(row, col);
    const double room = ColWidth(col) - 2 * kPadX;
    if (text.isEmpty() || room <= 0) {
        return {};
    }
    GridMetrics& metrics = Metrics();
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    if (widths.FitsOneLine(text, room)) {
        return {OneLine(text)};
    }
    return widths.Wrapped(text, room);
}

double FlexGrid::HeightOfLines(qint64 lines) const {
    return std::ceil(static_cast<double>(lines) * Metrics().lineHeight + 2 * kPadY);
}

double FlexGrid::TotalWidth() const {
    double total = 0;
    for (int c = 0; c < cols_; ++c) {
        total += ColWidth(c);
    }
    return total;
}

double FlexGrid::TotalHeight() const {
    double total = 0;
    for (int r = 0; r < rows_; ++r) {
        total += RowHeight(r);
    }
    return total;
}

void FlexGrid::Clear() {
    std::vector<std::vector<QString>>().swap(cells_);
}

}  // namespace KOLVEPreview
