#include "engine/PageLayout.h"

#include <cmath>

#include "core/Numeric.h"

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

void PageLayout::CutRows(PrintSettingsFields& s) const {
    const qint16 h = PageHeight();
    const int rows = grid_.Rows();
    const int cols = grid_.Cols();
    const float last = static_cast<float>(rows - 1);
    const bool mode4 = s.iLayoutMode == LayoutMode::kBoth;
    const int colBands = mode4 ? GridIndex(s.sColBands) : 0;
    const qint32 headingCost = rows > 0 ? RowCost(0) : 0;

    int p = 1;
    int n = 1;
    for (float r = 1; r <= last; r += 1) {
        const float start = r;
        if (!mode4) {
            s.DataInfo.Resize(p);
            DataInfoRec& page = s.DataInfo(p);
            page = DataInfoRec{};
            page.sSRow = r;
            page.sSCol = 1;
            page.sECol = static_cast<float>(cols - 1);
            page.iPageNo = ToInteger(p);
        }
        // The heading row is repeated on every page.
        qint32 sum = headingCost;
        // A page always takes its first row; a further row joins while the
        // page's sum including it stays at most H.
        for (;;) {
            const qint32 cost = RowCost(GridIndex(r));
            if (Add(sum, cost) >= h) {
                break;
            }
            sum = Add(sum, cost);
            if (r < last && Add(sum, RowCost(GridIndex(r + 1))) > h) {
                break;
            }
            r += 1;
            if (r > last) {
                break;
            }
        }
        const float end = r > last ? last : r;
        if (!mode4) {
            s.DataInfo(p).sERow = end;
        } else if (colBands == 0) {
            // Only the heading column, wider than the sheet: no band to cross
            // with, so each row band is a page of that column alone.
            s.DataInfo.Resize(n);
            DataInfoRec& page = s.DataInfo(n);
            page.sSRow = start;
            page.sERow = end;
            page.sSCol = 1;
            page.sECol = static_cast<float>(cols - 1);
            page.iPageNo = ToInteger(n);
            ++n;
        } else {
            for (int b = 1; b <= colBands; ++b) {
                s.DataInfo.Resize(n);
                DataInfoRec& page = s.DataInfo(n);
                page.sSRow = start;
                page.sERow = end;
                page.sSCol = s.sColStart(b);
                page.sECol = s.sColEnd(b);
                page.iPageNo = ToInteger(n);
                ++n;
            }
        }
        ++p;
    }
    s.sRowBands = static_cast<float>(p - 1);
}

void PageLayout::CutColumns(PrintSettingsFields& s) const {
    const qint16 w = BandWidth();
    const int rows = grid_.Rows();
    const qint16 last = ToInteger(grid_.Cols() - 1);
    const bool mode4 = s.iLayoutMode == LayoutMode::kBoth;

    int p = 1;
    for (qint16 c = 1; c <= last;) {
        // The heading column is repeated in every band.
        qint32 sum = ColCost(0);
        if (!mode4) {
            s.DataInfo.Resize(p);
            DataInfoRec& page = s.DataInfo(p);
            page = DataInfoRec{};
            page.sSRow = 1;
            page.sERow = static_cast<float>(rows - 1);
            page.sSCol = c;
            page.iPageNo = ToInteger(p);
        } else {
            s.sColStart.Resize(p);
            s.sColStart(p) = c;
        }
        int col = c;  // wider than 16 bits so the loop can step past the last column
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
        const float end = col > last ? last : col;
        if (!mode4) {
            s.DataInfo(p).sECol = end;
        } else {
            s.sColEnd.Resize(p);
            s.sColEnd(p) = end;
        }
        ++p;
        if (col + 1 > 32767) {
            RaiseOverflow();
        }
        c = static_cast<qint16>(col + 1);
    }
    s.sColBands = static_cast<float>(p - 1);
}

}  // namespace KOLVEPreview
