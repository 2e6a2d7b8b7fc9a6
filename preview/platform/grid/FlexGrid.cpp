/*
 * Keeps a grid's cell texts as small ids in blocks of rows, with the strings themselves in texts_,
 * and works out sizes and wrapped lines from the measured font. Public members check their row and
 * column first; the private helpers below them do not. A write turns the text into an id and drops
 * the old one, and a read goes through CellId and then Cell. Block layout, rows_, cols_ and
 * blockShift_ must agree at each lookup, so the resize helpers run while the old counts are still
 * in place. Font measurements are made on first need and let go when the font changes.
 */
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

// Whether the text is the decimal number `row`, as QString::number writes it.
bool IsNumberOf(const QString& text, int row) {
    // Ten digits are enough for the largest int, and at most ten keep the sum well inside a
    // qint64.
    const qsizetype n = text.size();
    if (n == 0 || n > 10) {
        return false;
    }
    const QChar* digits = text.constData();
    // "07" in row 7 has to stay a text of its own, because a cell marked as a row number reads
    // back as "7".
    if (n > 1 && digits[0] == u'0') {
        return false;
    }
    qint64 value = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = digits[i].unicode();
        if (ch < u'0' || ch > u'9') {
            return false;
        }
        value = value * 10 + (ch - u'0');
    }
    return value == row;
}

// The row's number without a string of its own: AutoSize looks at every row.
QStringView NumberView(int row, char16_t (&buffer)[12]) {
    // Digits are written backwards from the end of the buffer: row 305 stores 5, 0, 3 and the view
    // starts at the 3. The view points into the caller's buffer and is good only as long as that
    // is. The do loop lets row 0 give "0".
    char16_t* end = buffer + 12;
    char16_t* at = end;
    unsigned value = static_cast<unsigned>(row);
    do {
        *--at = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return QStringView(at, end - at);
}

double CheckedSize(double size, const char* what) {
    if (size == kDefaultSize) {
        return kDefaultSize;
    }
    // Written as a negated test so that NaN, which fails every comparison, is refused together
    // with negative sizes; -1 has already been let through above.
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
    // Set after the counts, since SetRows and SetCols lower the fixed counts to what exists. A
    // grid made with 0 rows gets 0 fixed rows.
    fixedRows_ = std::min(1, rows_);
    fixedCols_ = std::min(1, cols_);
}

// The copy shares metrics_ with its source, so widths measured through one grid are found by the
// other until one of them changes its font.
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
    blocks_ = std::move(other.blocks_);
    // kMaxBlockShift is what BlockShiftFor gives for 0 columns, so the emptied grid can be resized
    // again like a new one.
    blockShift_ = std::exchange(other.blockShift_, kMaxBlockShift);
    texts_ = std::move(other.texts_);
    // The moved-from grid is a valid empty one.
    other.rowHeights_.clear();
    other.colWidths_.clear();
    other.colAlignments_.clear();
    other.mergeCols_.clear();
    other.blocks_.clear();
    mergeCells_ = other.mergeCells_;
    // The font settings and metrics_ are copied, not moved out, so the moved-from grid still has a
    // font name and measurements that belong together.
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
    // The heights grow first and are cut back if the blocks cannot follow. rows_ changes only
    // after both have worked, because ResizeRows reads it as the old count.
    const size_t oldRows = rowHeights_.size();
    try {
        rowHeights_.resize(static_cast<size_t>(rows), kDefaultSize);
        ResizeRows(rows);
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
    // The per-column lists are resized as copies, and ResizeCols comes last in the try block, so
    // running out of memory at any step leaves the grid as it was. The moves after it do not
    // allocate.
    auto widths = colWidths_;
    auto alignments = colAlignments_;
    auto merges = mergeCols_;
    try {
        widths.resize(static_cast<size_t>(cols), kDefaultSize);
        alignments.resize(static_cast<size_t>(cols), kAlignGeneral);
        merges.resize(static_cast<size_t>(cols), false);
        ResizeCols(cols);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    colWidths_ = std::move(widths);
    colAlignments_ = std::move(alignments);
    mergeCols_ = std::move(merges);
    cols_ = cols;
    fixedCols_ = std::min(fixedCols_, cols_);
}

int FlexGrid::BlockShiftFor(int cols) {
    // Halves the rows in a block until its cells fit kBlockCells: 256 columns keep 256 rows (65536
    // cells), while 300 columns would need 76800 and so get 128 rows (38400 cells). Very wide
    // grids end at one row a block.
    int shift = kMaxBlockShift;
    while (shift > 0 && (static_cast<size_t>(cols) << shift) > kBlockCells) {
        --shift;
    }
    return shift;
}

size_t FlexGrid::RowsInBlock(size_t block, int rows, int shift) {
    // 600 rows in blocks of 256 give 256, 256 and 88. The block must start below `rows`, or the
    // unsigned subtraction wraps round.
    return std::min<size_t>(size_t{1} << shift, static_cast<size_t>(rows) - (block << shift));
}

// The blocks for `rows` rows; the texts of rows that go are let go. Only
// growing allocates, and a failure changes nothing.
void FlexGrid::ResizeRows(int rows) {
    // Rounded up, so a part block counts: 600 rows with shift 8 give (600 + 255) >> 8 = 3.
    const size_t blocks =
        (static_cast<size_t>(rows) + (size_t{1} << blockShift_) - 1) >> blockShift_;
    const size_t cols = static_cast<size_t>(cols_);
    if (rows < rows_) {
        // The texts are dropped while their ids can still be read; once the blocks are cut, the
        // ids are gone.
        for (int r = rows; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                Drop(CellId(r, c));
            }
        }
        blocks_.resize(blocks);
        // The new last block may have been a full one and is cut to the rows left. An empty block
        // stays empty, as it stands for cells without text.
        if (!blocks_.empty() && !blocks_.back().empty()) {
            blocks_.back().resize(RowsInBlock(blocks - 1, rows, blockShift_) * cols);
        }
        return;
    }
    // Reserving first means the final resize needs no memory, so the only later step that can fail
    // is growing the last block, which then keeps its contents. From 300 to 600 rows, that block
    // goes from 44 rows to 256.
    blocks_.reserve(blocks);
    if (!blocks_.empty() && !blocks_.back().empty()) {
        blocks_.back().resize(RowsInBlock(blocks_.size() - 1, rows, blockShift_) * cols,
                              grid::GridTexts::kEmpty);
    }
    blocks_.resize(blocks);
}

// The blocks laid out again for `cols` columns, their row count with them;
// the texts of columns that go are let go once the new layout is made.
void FlexGrid::ResizeCols(int cols) {
    const int shift = BlockShiftFor(cols);
    const size_t blockRows = size_t{1} << shift;
    std::vector<std::vector<TextId>> blocks((static_cast<size_t>(rows_) + blockRows - 1) >> shift);
    const size_t newCols = static_cast<size_t>(cols), oldCols = static_cast<size_t>(cols_);
    const size_t kept = std::min(newCols, oldCols);
    const size_t oldMask = (size_t{1} << blockShift_) - 1;
    // With no columns left there is nothing to copy, and the new blocks stay empty.
    for (size_t b = 0; b < blocks_.size() && newCols > 0; ++b) {
        const auto& old = blocks_[b];
        if (old.empty()) {
            continue;
        }
        const size_t first = b << blockShift_;
        const size_t rows = RowsInBlock(b, rows_, blockShift_);
        for (size_t r = first; r < first + rows; ++r) {
            // A row can land in another block when the shift changes: going from shift 8 to 7, row
            // 200 moves from place 200 of block 0 to place 72 of block 1. The new block is
            // allocated only when an old block with texts reaches it.
            auto& block = blocks[r >> shift];
            if (block.empty()) {
                block.assign(RowsInBlock(r >> shift, rows_, shift) * newCols,
                             grid::GridTexts::kEmpty);
            }
            std::copy_n(
                old.begin() + static_cast<std::ptrdiff_t>((r & oldMask) * oldCols), kept,
                block.begin() + static_cast<std::ptrdiff_t>((r & (blockRows - 1)) * newCols));
        }
    }
    // Must come before the swap, since CellId still needs the old blocks, shift and column count.
    // Nothing from here on allocates. Ids of kept columns were only moved, so they are not
    // dropped.
    for (int r = 0; r < rows_; ++r) {
        for (int c = cols; c < cols_; ++c) {
            Drop(CellId(r, c));
        }
    }
    blocks_.swap(blocks);
    blockShift_ = shift;
}

void FlexGrid::Drop(TextId id) noexcept {
    // kRowNumber was not handed out by texts_, so there is no entry to release. kEmpty is passed
    // on to Release.
    if (id != kRowNumber) {
        texts_.Release(id);
    }
}

const QString& FlexGrid::Cell(int row, int col, QString& number) const {
    // Static because the caller gets a reference. The other two results refer to the caller's
    // `number` or to the entry in texts_, so use them before either changes.
    static const QString kNoText;
    const TextId id = CellId(row, col);
    if (id == grid::GridTexts::kEmpty) {
        return kNoText;
    }
    if (id == kRowNumber) {
        number = QString::number(row);
        return number;
    }
    return texts_.At(id);
}

bool FlexGrid::HasTexts() const {
    // True once a block has been allocated, even if its cells were emptied one by one since; it is
    // a quick way to rule out work, not an exact count.
    return std::any_of(blocks_.begin(), blocks_.end(), [](const auto& b) { return !b.empty(); });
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
        // Has to come before the font lookup, because Qt can measure fonts only once a GUI
        // application object exists.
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
    // The default is looked up at each call, not stored, so a column without a width of its own
    // follows later font changes.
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
    QString number;
    return Cell(row, col, number);
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text) {
    CheckRow(row);
    CheckCol(col);
    const TextId old = CellId(row, col);
    // Emptying an empty cell returns here, before a whole block would be allocated for it.
    if (text.isEmpty() && old == grid::GridTexts::kEmpty) {
        return;
    }
    try {
        const size_t b = static_cast<size_t>(row) >> blockShift_;
        auto& block = blocks_[b];
        if (block.empty()) {
            block.resize(RowsInBlock(b, rows_, blockShift_) * static_cast<size_t>(cols_),
                         grid::GridTexts::kEmpty);
        }
        // Added before the old text goes, so that setting a cell again keeps its entry.
        const TextId id = IsNumberOf(text, row) ? kRowNumber : texts_.Add(text);
        // If Add fails, this line is not reached and the cell keeps its old id and text. Drop
        // cannot throw, so the two steps below it always finish.
        Drop(old);
        const size_t inBlock = static_cast<size_t>(row) & ((size_t{1} << blockShift_) - 1);
        block[inBlock * static_cast<size_t>(cols_) + static_cast<size_t>(col)] = id;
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
    // Checked before the cast, which would otherwise fold a large value into a valid-looking byte.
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
    // Setting the same name again keeps the measurements. Only this grid's pointer is reset;
    // copies sharing the metrics keep theirs.
    if (name != fontName_) {
        metrics_.reset();
    }
    fontName_ = name;
}

void FlexGrid::SetFontSize(double points) {
    // NaN fails both comparisons and is refused too.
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
    // Without columns, the call would pass -1 as the last column and raise an error.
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
    if (!HasTexts()) {
        return;
    }
    GridMetrics& metrics = Metrics();
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    std::vector<char> measured;  // by text id: a column repeats its texts
    for (int c = firstCol; c <= lastCol; ++c) {
        // Reset for each column, because a text already measured in one column must still count
        // towards the width of the next.
        measured.assign(texts_.IdLimit(), 0);
        double widest = 0;
        for (int r = 0; r < rows_; ++r) {
            const TextId id = CellId(r, c);
            if (id == grid::GridTexts::kEmpty) {
                continue;
            }
            char16_t digits[12];
            QStringView text;
            // Tested before `measured` is indexed, as kRowNumber lies far outside it. Row numbers
            // differ in each row, so they are measured every time.
            if (id == kRowNumber) {
                text = NumberView(r, digits);
            } else if (measured[id]) {
                continue;
            } else {
                measured[id] = 1;
                text = texts_.At(id);
            }
            double width = 0;
            // Fails when a character is outside the advance table, for example a line break; the
            // text is then put through OneLine and measured by Width. The infinite limit makes it
            // sum the whole text.
            if (!widths.TableWidth(text, width, std::numeric_limits<double>::infinity())) {
                width = widths.Width(OneLine(text.toString()));
            }
            widest = std::max(widest, width);
        }
        if (widest > 0) {
            // Rounded up, so that the room left after taking off the same padding is not smaller
            // than the widest text.
            colWidths_[static_cast<size_t>(c)] = std::ceil(widest + 2 * kPadX);
        }
    }
}

void FlexGrid::AutoSizeRows() {
    if (!HasTexts()) {
        return;
    }
    GridMetrics& metrics = Metrics();
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    for (int r = 0; r < rows_; ++r) {
        qsizetype lines = 1;
        for (int c = 0; c < cols_; ++c) {
            QString number;
            const QString& text = Cell(r, c, number);
            // Uses the column widths as they are now, so size the columns before the rows.
            const double room = ColWidth(c) - 2 * kPadX;
            if (text.isEmpty() || room <= 0 || widths.FitsOneLine(text, room)) {
                continue;
            }
            lines = std::max(lines, widths.WrappedCount(text, room));
        }
        const double height = HeightOfLines(lines);
        // Rows only grow here. The test on `lines` matters because HeightOfLines rounds up and the
        // default height rounds to nearest: at 243.2, a one-line row would go from 243 to 244.
        if (lines > 1 && height > RowHeight(r)) {
            rowHeights_[static_cast<size_t>(r)] = height;
        }
    }
}

QStringList FlexGrid::CellLines(int row, int col) const {
    CheckRow(row);
    CheckCol(col);
    QString number;
    const QString& text = Cell(row, col, number);
    const double room = ColWidth(col) - 2 * kPadX;
    if (text.isEmpty() || room <= 0) {
        return {};
    }
    GridMetrics& metrics = Metrics();
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    // The same test as in AutoSizeRows, so the lines returned here match the count that the row's
    // height was made for.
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
    // A grid of one block (a page's working grid) keeps its room for the next page.
    for (auto& block : blocks_) {
        // clear() keeps the memory and the swap gives it back. Either way the block's size is 0,
        // which CellId reads as no text.
        if (blocks_.size() == 1) {
            block.clear();
        } else {
            std::vector<TextId>().swap(block);
        }
    }
    // Lets all texts go at once instead of dropping them cell by cell. That is right only because
    // the blocks above no longer hold any ids.
    texts_.Clear();
}

}  // namespace KOLVEPreview
