// "Fucntions" (sic): the module keeps the name its callers know it by.
// The page engine: the copy of one page into a working grid, the layout step,
// the printed pages and the page label. Every procedure here catches its own
// failures, reports them once under 9007.<name> and returns; the caller goes on.
#pragma once

#include <QString>
#include <QtGlobal>

#include "core/Contracts.h"

namespace KOLVEPreview {

class PictureBox;

// Fills `target` with row 0 and column 0 of the source grid, then the page's
// columns sSCol.. and rows sSRow..sERow. Every page shows the heading row
// once and exactly its own rows, whatever the grid's FixedRows.
void CopyGrid(GridControl& target, float sSCol, float sECol, float sSRow, float sERow);

// "Calculage" (sic) in the three names below: kept as callers know them.
// The layout step: cuts the source grid into pages for the current printer,
// sets the preview's navigation buttons and page label, and builds page 1.
void CalculagePrintDataSettings();
// Cuts rows (modes 1 and 4) and columns into bands (modes 3 and 4).
void CalculageDataInfoForPage();
void CalculageDataInfoForWidth();

// lbPageNo of the preview: "Page <iCurrPage> of <iTotalPages>".
void UpdatePageLabel();

// The three parts of a printed sheet, and the whole job.
void PrintPageNo(qint16 pageNo);
void PrintReportHeader();
void SendDataToPrinter(GridControl& grid, PictureBox& box, float sSCol, float sECol, float sSRow,
                       float sERow);
void PrintAllPages(GridControl& grid, PictureBox& box);

// "Page 3 of 11".
QString PageOfText(int page, int total);

}  // namespace KOLVEPreview
