#include "engine/PageLayout.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"
#include "engine/ReportLimits.h"
#include "engine/RowPieces.h"

namespace KOLVEPreview {

namespace {

// 32-bit sum; beyond it, an overflow like any Long arithmetic.
qint32 Add(qint32 a, qint32 b) {
    const qint64 sum = static_cast<qint64>(a) + b;
    if (sum > 2147483647LL || sum < -2147483648LL) {
        RaiseOverflow();
    }
    return static_cast<qint32>(sum);
}

}  // namespace

int GridIndex(float value) {
    return ToLong(value);
}

PageLayout::PageLayout(const GridControl& grid, double drawingWidth, double drawingHeight)
    : grid_(grid), drawingWidth_(drawingWidth), drawingHeight_(drawingHeight) {}

qint16 PageLayout::BandWidth() const {
    return ToInteger(drawingWidth_ - kReserved);
}

qint16 PageLayout::PageHeight() const {
    return ToInteger(drawingHeight_ - kReserved);
}

qint32 PageLayout::RowCost(int row) const {
    return Add(ToLong(grid_.RowHeight(row)), kLineAllowance);
}

qint32 PageLayout::ColCost(int col) const {
    return Add(ToLong(grid_.ColWidth(col)), kLineAllowance);
}

qint32 PageLayout::TotalWidth() const {
    qint32 sum = 0;
    const int cols = grid_.Cols();
    for (int c = 0; c < cols; ++c) {
        sum = Add(sum, ColCost(c));
    }
    return sum;
}

std::optional<qint16> PageLayout::EstimateRowPages(float sStartRow) const {
    const double limit = drawingHeight_ - kReserved;
    qint32 sum = 0;
    try {
        // Only "fits or not" matters: stop six rows after passing the limit.
        int rowsPast = 0;
        const float last = static_cast<float>(grid_.Rows() - 1);
        for (float r = sStartRow; r <= last; r += 1) {
            sum = Add(sum, RowCost(GridIndex(r)));
            if (sum > limit && ++rowsPast >= 6) {
                break;
            }
        }
    } catch (const std::exception&) {
        sum = 0;
    }
    try {
        if (limit >= sum) {
            return 1;
        }
        if (limit == 0) {
            throw PlatformError(11, "Division by zero");
        }
        return ToInteger(std::floor(sum / limit) + 1);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

qint16 PageLayout::ChooseMode(qint32 totalWidth, double drawingWidth, qint16 rowPages) {
    // The width test takes the full drawing width although bands are cut to
    // W: a grid between the two is not split.
    const bool fitsWidth = totalWidth <= drawingWidth;
    if (rowPages == 1) {
        return fitsWidth ? LayoutMode::kOnePage : LayoutMode::kColumns;
    }
    // An estimate of 0 or less (no page height left) is neither case: both cuts.
    return fitsWidth && rowPages > 1 ? LayoutMode::kRows : LayoutMode::kBoth;
}

void PageLayout::OnePage(PrintSettingsFields& s) const {
    SinglePage(s, grid_.FixedRows() == 0 ? 0.0f : s.sStartRow + 1);
}

void PageLayout::HeadingsOnly(PrintSettingsFields& s) const {
    SinglePage(s, 1);
}

void PageLayout::SinglePage(PrintSettingsFields& s, float firstRow) const {
    DataInfoRec page;
    page.sSRow = firstRow;
    page.sERow = static_cast<float>(grid_.Rows() - 1);
    page.sSCol = 1;
    page.sECol = static_cast<float>(grid_.Cols() - 1);
    page.iPageNo = 1;
    s.DataInfo.Resize(1);
    s.DataInfo(1) = page;
    s.iTotalPages = 1;
}

namespace {

// The rows from 1 as the page table numbers them, reached as the cut goes: a
// row too tall for a page under the heading row becomes pieces of whole lines
// (kept in the record's cut rows), any other row is one number.
class PieceWalk {
  public:
    PieceWalk(const PageLayout& layout, const GridControl& grid, std::vector<CutRowRec>& cuts,
              qint32 h, qint32 headingCost)
        : layout_(layout),
          grid_(grid),
          cuts_(cuts),
          h_(h),
          headingCost_(headingCost),
          lastRow_(grid.Rows() - 1) {}

    bool Exists(qint64 number) {
        while (next_ <= number && row_ <= lastRow_) {
            Take(row_++);
        }
        return number < next_;
    }

    // Of a number that exists.
    qint32 Cost(qint64 number) const {
        const RowPiece piece = PieceAt(cuts_, number);
        return piece.cut == nullptr ? layout_.RowCost(piece.row) : Cost(piece.height);
    }

  private:
    static qint32 Cost(double height) { return Add(ToLong(height), PageLayout::kLineAllowance); }

    void CheckCells(int row) const {
        for (int c = 0; c < grid_.Cols(); ++c) {
            CheckCellSize(grid_, row, c);
        }
    }

    void Take(int row) {
        bool tall = false;
        try {
            tall = Add(headingCost_, layout_.RowCost(row)) > h_;
        } catch (const PlatformError&) {
            CheckCells(row);  // a cell past the limit says so rather than a bare overflow
            throw;
        }
        if (!tall) {
            ++next_;
            return;
        }
        CheckCells(row);
        CutRowRec cut;
        cut.row = row;
        cut.firstPiece = next_;
        const int cols = grid_.Cols();
        cut.lines.reserve(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            cut.lines.push_back(grid_.CellLines(row, c));
            cut.lineCount = std::max<qint64>(cut.lineCount, cut.lines.back().size());
        }
        // As many lines a piece as fit under the heading row, at least one.
        qint64 low = 1;
        qint64 high = std::clamp<qint64>(cut.lineCount, 1, h_);
        while (low < high) {
            const qint64 mid = (low + high + 1) / 2;
            if (Add(headingCost_, Cost(grid_.HeightOfLines(mid))) <= h_) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        cut.linesPerPiece = low;
        cut.pieces = std::max<qint64>(1, (cut.lineCount + low - 1) / low);
        if (cut.pieces == 1) {
            // Every line fits one page: the row fills that page, as high as it
            // can be there.
            const qint32 room = h_ - headingCost_ - PageLayout::kLineAllowance;
            cut.pieceHeight = room > 0 ? room : grid_.HeightOfLines(low);
        } else {
            cut.pieceHeight = grid_.HeightOfLines(low);
        }
        cut.lastPieceHeight = cut.pieces == 1
                                  ? cut.pieceHeight
                                  : grid_.HeightOfLines(cut.lineCount - (cut.pieces - 1) * low);
        next_ += cut.pieces;
        cuts_.push_back(std::move(cut));
    }

    const PageLayout& layout_;
    const GridControl& grid_;
    std::vector<CutRowRec>& cuts_;
    qint32 h_;
    qint32 headingCost_;
    int lastRow_;
    qint64 next_ = 1;  // the first number not reached yet
    int row_ = 1;      // the first row not reached yet
};

// Page numbers past the host's 16 bits are never shown: the cut fails once
// it has counted them all.
qint16 PageNumber(qint64 page) {
    return page <= kMaxPages ? static_cast<qint16>(page) : qint16(0);
}

}  // namespace

void PageLayout::CutRows(PrintSettingsFields& s) const {
    const qint16 h = PageHeight();
    const int rows = grid_.Rows();
    const int cols = grid_.Cols();
    const bool mode4 = s.iLayoutMode == LayoutMode::kBoth;
    const int colBands = mode4 ? GridIndex(s.sColBands) : 0;
    const qint32 headingCost = rows > 0 ? RowCost(0) : 0;

    s.CutRows.clear();
    try {
        PieceWalk walk(*this, grid_, s.CutRows, h, headingCost);
        qint64 p = 1;
        qint64 n = 1;
        for (qint64 r = 1; walk.Exists(r); r += 1) {
            const qint64 start = r;
            if (!mode4) {
                s.DataInfo.Resize(static_cast<int>(p));
                DataInfoRec& page = s.DataInfo(static_cast<int>(p));
                page = DataInfoRec{};
                page.sSRow = static_cast<float>(r);
                page.sSCol = 1;
                page.sECol = static_cast<float>(cols - 1);
                page.iPageNo = PageNumber(p);
            }
            // The heading row is repeated on every page.
            qint32 sum = headingCost;
            // A page always takes its first row; a further row joins while the
            // page's sum including it stays at most H.
            for (;;) {
                const qint32 cost = walk.Cost(r);
                if (Add(sum, cost) >= h) {
                    break;
                }
                sum = Add(sum, cost);
                if (walk.Exists(r + 1) && Add(sum, walk.Cost(r + 1)) > h) {
                    break;
                }
                r += 1;
                if (!walk.Exists(r)) {
                    break;
                }
            }
            const float end = static_cast<float>(walk.Exists(r) ? r : r - 1);
            if (!mode4) {
                s.DataInfo(static_cast<int>(p)).sERow = end;
            } else if (colBands == 0) {
                // Only the heading column, wider than the sheet: no band to cross
                // with, so each row band is a page of that column alone.
                s.DataInfo.Resize(static_cast<int>(n));
                DataInfoRec& page = s.DataInfo(static_cast<int>(n));
                page.sSRow = static_cast<float>(start);
                page.sERow = end;
                page.sSCol = 1;
                page.sECol = static_cast<float>(cols - 1);
                page.iPageNo = PageNumber(n);
                ++n;
            } else {
                for (int b = 1; b <= colBands; ++b) {
                    s.DataInfo.Resize(static_cast<int>(n));
                    DataInfoRec& page = s.DataInfo(static_cast<int>(n));
                    page.sSRow = static_cast<float>(start);
                    page.sERow = end;
                    page.sSCol = s.sColStart(b);
                    page.sECol = s.sColEnd(b);
                    page.iPageNo = PageNumber(n);
                    ++n;
                }
            }
            ++p;
        }
        PrintablePages(mode4 ? n - 1 : p - 1);
        s.sRowBands = static_cast<float>(p - 1);
    } catch (const ReportLimitError&) {
        s.DataInfo.Clear();
        s.CutRows.clear();
        s.sRowBands = 0;
        throw;
    }
}

void PageLayout::CutColumns(PrintSettingsFields& s) const {
    const qint16 w = BandWidth();
    const int rows = grid_.Rows();
    const int last = PrintableColumns(grid_.Cols() - 1);
    const bool mode4 = s.iLayoutMode == LayoutMode::kBoth;

    int p = 1;
    for (int c = 1; c <= last;) {
        // The heading column is repeated in every band.
        qint32 sum = ColCost(0);
        if (!mode4) {
            s.DataInfo.Resize(p);
            DataInfoRec& page = s.DataInfo(p);
            page = DataInfoRec{};
            page.sSRow = 1;
            page.sERow = static_cast<float>(rows - 1);
            page.sSCol = static_cast<float>(c);
            page.iPageNo = PageNumber(p);
        } else {
            s.sColStart.Resize(p);
            s.sColStart(p) = static_cast<float>(c);
        }
        int col = c;
        for (;;) {
            const qint32 cost = ColCost(col);
            if (Add(sum, cost) >= w) {
                break;
            }
            sum = Add(sum, cost);
            if (col < last && Add(sum, ColCost(col + 1)) > w) {
                break;
            }
            col += 1;
            if (col > last) {
                break;
            }
        }
        const float end = static_cast<float>(col > last ? last : col);
        if (!mode4) {
            s.DataInfo(p).sECol = end;
        } else {
            s.sColEnd.Resize(p);
            s.sColEnd(p) = end;
        }
        ++p;
        c = col + 1;
    }
    s.sColBands = static_cast<float>(p - 1);
}

}  // namespace KOLVEPreview
