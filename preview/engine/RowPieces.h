// The rows of the page table as its numbers count them: once a row taller
// than a page is cut into pieces of whole lines, each piece has a number.
#pragma once

#include <vector>

#include "core/PrintControlVariables.h"

namespace KOLVEPreview {

// What one number shows: a whole row, or the lines [firstLine, firstLine +
// lines) of a cut row's cells.
struct RowPiece {
    int row = 0;
    const CutRowRec* cut = nullptr;  // none: the whole row
    qint64 firstLine = 0;
    qint64 lines = 0;   // at least 1
    double height = 0;  // twips, of a piece
};

// With no cut row, number n is row n.
RowPiece PieceAt(const std::vector<CutRowRec>& cuts, qint64 number);

// The lines of one cell in a piece, one text.
QString PieceText(const RowPiece& piece, int col);

}  // namespace KOLVEPreview
