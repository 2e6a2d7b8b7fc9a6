// Grid snapshot, layout step and page label of the page engine.
#include "engine/PrintGeneralFucntions.h"

#include <cmath>

#include "core/Numeric.h"
#include "engine/EngineCommon.h"
#include "engine/PageLayout.h"
#include "engine/ReportLimits.h"
#include "engine/RowPieces.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

QString PageOfText(int page, int total) {
    return QStringLiteral("Page %1 of %2").arg(page).arg(total);
}

// Clears and sizes the target first, then copies the grid's look, the heading row and column and
// the page's rows. sSRow and sERow are page-table numbers, which count the pieces of a cut row one
// by one, so they can differ from grid rows after the first cut row.
void CopyGrid(GridControl& target, float sSCol, float sECol, float sSRow, float sERow) {
    Catching(EngineSource("CopyGrid"), [&] {
        GridControl& source = SourceGrid();
        target.Clear();

        // One heading row (row 0), then exactly the page's own rows; a range
        // that starts at row 0 (a grid without fixed rows) does not repeat it.
        const float firstRow = sSRow < 1 ? 1.0f : sSRow;
        // Rows 4 to 9 give 6 own rows, so 7 target rows with the heading. A range that ends before
        // it starts, as 1 to 0 for a grid of headings alone, gives none.
        const float ownRows = sERow >= firstRow ? (sERow - firstRow) + 1 : 0.0f;
        target.SetRows(GridIndex(ownRows + 1));
        // Columns 3 to 5 give 4: the heading column and three of the page's own. A one-column
        // source is set apart because its range runs from 1 to 0, which the formula would turn
        // into 3 columns.
        target.SetCols(source.Cols() == 1 ? 1 : GridIndex(std::fabs(sECol - sSCol) + 2));

        target.SetMergeCells(source.MergeCells());
        target.SetFontName(source.FontName());
        target.SetFontSize(source.FontSize());
        target.SetGridLines(source.GridLines());
        target.SetWidth(source.Width());

        target.SetColWidth(0, ToLong(source.ColWidth(0)));
        target.SetMergeCol(0, source.MergeCol(0));
        target.SetRowHeight(0, source.RowHeight(0));
        target.SetTextMatrix(0, 0, source.TextMatrix(0, 0));
        target.SetColAlignment(0, source.ColAlignment(0));

        const int targetCols = target.Cols();
        if (targetCols > 1) {
            float c = sSCol;
            for (int j = 1; j <= targetCols - 1; ++j, c += 1) {
                const int col = GridIndex(c);
                target.SetColWidth(j, source.ColWidth(col));
                target.SetColAlignment(j, source.ColAlignment(col));
                target.SetTextMatrix(0, j, source.TextMatrix(0, col));
            }
        }

        const int targetRows = target.Rows();
        // With grid row 3 cut into two pieces, numbers 3 and 4 are those pieces and number 5 is
        // grid row 4. The list must belong to the same cut as the range passed in.
        const std::vector<CutRowRec>& cuts = Settings().CutRows;
        float r = firstRow;
        for (int i = 1; i <= targetRows - 1; ++i, r += 1) {
            const RowPiece piece = PieceAt(cuts, GridIndex(r));
            if (piece.cut != nullptr) {
                // A piece of a row taller than a page: its own lines, as high as they are.
                target.SetRowHeight(i, piece.height);
                // Column 0 goes through PieceText as well, so the heading column shows this
                // piece's lines beside the others.
                for (int j = 0; j <= targetCols - 1; ++j) {
                    const int col = j == 0 ? 0 : GridIndex(sSCol + static_cast<float>(j - 1));
                    target.SetTextMatrix(i, j, PieceText(piece, col));
                }
                // The plain copy below would put the full row height and the whole cell texts over
                // the piece.
                continue;
            }
            const int row = piece.row;
            target.SetRowHeight(i, source.RowHeight(row));
            target.SetTextMatrix(i, 0, source.TextMatrix(row, 0));
            if (targetCols > 1) {
                float c = sSCol;
                for (int j = 1; j <= targetCols - 1; ++j, c += 1) {
                    target.SetTextMatrix(i, j, source.TextMatrix(row, GridIndex(c)));
                }
            }
        }
    });
}

namespace {

// Reads the printer's size on every call, so a cut follows whichever printer is current then. The
// layout keeps a reference to the host's grid and must not outlive it.
PageLayout LayoutForCurrentPrinter() {
    const GridControl& grid = SourceGrid();
    const Printer& printer = Printers::Current();
    return PageLayout(grid, printer.ScaleWidth(), printer.ScaleHeight());
}

void SetMoveButtons(PreviewWindow& preview, bool first, bool previous, bool next, bool last) {
    preview.SetMoveEnabled(MoveButton::First, first);
    preview.SetMoveEnabled(MoveButton::Previous, previous);
    preview.SetMoveEnabled(MoveButton::Next, next);
    preview.SetMoveEnabled(MoveButton::Last, last);
}

}  // namespace

// In mode 4 this needs the column bands already cut, since each row band is crossed with them.
void CalculageDataInfoForPage() {
    Catching(EngineSource("CalculageDataInfoForPage"),
             [] { LayoutForCurrentPrinter().CutRows(Settings()); });
}

// Mode 3 writes page records here; mode 4 writes only the band bounds, which the row cut then
// turns into pages.
void CalculageDataInfoForWidth() {
    Catching(EngineSource("CalculageDataInfoForWidth"),
             [] { LayoutForCurrentPrinter().CutColumns(Settings()); });
}

void UpdatePageLabel() {
    PrintControlVariables& s = Settings();
    PreviewWindow& preview = s.frmPreview();
    preview.RefreshPageLabel();
    preview.SetPageLabelCaption(PageOfText(s.iCurrPage, s.iTotalPages));
}

void CalculagePrintDataSettings() {
    Catching(EngineSource("CalculagePrintDataSettings"), [] {
        PrintControlVariables& s = Settings();
        // Modes 2 and 3 never cut rows, so pieces left from an earlier layout would make CopyGrid
        // misread their row numbers.
        s.CutRows.clear();
        try {
            PrintableColumns(SourceGrid().Cols() - 1);
        } catch (const ReportLimitError&) {
            // Empties the table before the error is reported, so no pages of an earlier layout
            // remain.
            s.DataInfo.Clear();
            s.iTotalPages = 0;
            throw;
        }
        const Printer& printer = Printers::Current();
        const double drawingWidth = printer.ScaleWidth();
        const PageLayout layout = LayoutForCurrentPrinter();

        const qint32 totalWidth = layout.TotalWidth();
        if (const std::optional<qint16> rowPages = layout.EstimateRowPages(s.sStartRow)) {
            s.iRowPages = *rowPages;
        }
        // Set before any cut, as both cuts read the mode from the settings. With a drawing area
        // 11000 wide and 15000 high, the rows have 12000: a sum of 30000 estimates floor(2.5) + 1
        // = 3 pages. A total width of 9000 then gives mode 1, and 14000 gives mode 4.
        s.iLayoutMode = PageLayout::ChooseMode(totalWidth, drawingWidth, s.iRowPages);

        switch (s.iLayoutMode) {
            case LayoutMode::kOnePage:
                SetMoveButtons(s.frmPreview(), false, false, false, false);
                layout.OnePage(s);
                break;
            case LayoutMode::kRows:
                CalculageDataInfoForPage();
                s.iTotalPages = PrintablePages(static_cast<qint64>(s.sRowBands));
                break;
            case LayoutMode::kColumns:
                CalculageDataInfoForWidth();
                s.iTotalPages = PrintablePages(static_cast<qint64>(s.sColBands));
                break;
            default:
                // Columns go first because the row cut reads their bounds. Three row bands and two
                // column bands make 6 pages, with pages 1 and 2 sharing the first row band.
                CalculageDataInfoForWidth();
                CalculageDataInfoForPage();
                // No column band (only the heading column): the row bands alone.
                s.iTotalPages =
                    PrintablePages(static_cast<qint64>(s.sColBands > 0 ? s.sColBands : 1) *
                                   static_cast<qint64>(s.sRowBands));
                break;
        }
        const GridControl& grid = SourceGrid();
        // With no data row or column the cutting loops may never run and leave a total of 0; the
        // headings still get one page.
        if (s.iTotalPages == 0 && (grid.Rows() <= 1 || grid.Cols() <= 1)) {
            layout.HeadingsOnly(s);
        }
        if (s.DataInfo.Count() == 0 && s.iTotalPages == 0) {
            return;  // the cut failed and said why: no page to show
        }
        s.iCurrPage = 1;
        if (s.iLayoutMode != LayoutMode::kOnePage) {
            // Page 1 is shown: nothing before it; nothing after it either
            // when the cut gave a single page.
            const bool more = s.iTotalPages > 1;
            SetMoveButtons(s.frmPreview(), false, false, more, more);
        }
        UpdatePageLabel();
        // The table counts from 1, in step with iCurrPage.
        const DataInfoRec first = s.DataInfo(1);
        s.frmPreview().CopyMorePagesA(first.sSCol, first.sECol, first.sSRow, first.sERow);
    });
}

}  // namespace KOLVEPreview
