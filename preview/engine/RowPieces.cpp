/*
 * Finds by binary search which row or piece a number shows, then joins that piece's lines for one
 * cell; cuts must be sorted by firstPiece and outlive the RowPiece, which points into them.
 */
#include "engine/RowPieces.h"

#include <algorithm>

namespace KOLVEPreview {

RowPiece PieceAt(const std::vector<CutRowRec>& cuts, qint64 number) {
    const auto after =
        std::upper_bound(cuts.begin(), cuts.end(), number,
                         [](qint64 n, const CutRowRec& cut) { return n < cut.firstPiece; });
    if (after == cuts.begin()) {
        return {static_cast<int>(number)};
    }
    const CutRowRec& cut = *(after - 1);
    const qint64 end = cut.firstPiece + cut.pieces;
    if (number >= end) {
        // A row cut into 3 pieces from number 5 takes 5 to 7, so 8 is the row after it.
        return {static_cast<int>(cut.row + 1 + (number - end))};
    }
    const qint64 first = (number - cut.firstPiece) * cut.linesPerPiece;
    const bool last = number == end - 1;
    return {cut.row, &cut, first,
            std::max<qint64>(1, std::min(cut.linesPerPiece, cut.lineCount - first)),
            last ? cut.lastPieceHeight : cut.pieceHeight};
}

QString PieceText(const RowPiece& piece, int col) {
    if (piece.cut == nullptr || static_cast<size_t>(col) >= piece.cut->lines.size()) {
        return {};
    }
    const QStringList& lines = piece.cut->lines[static_cast<size_t>(col)];
    // A shorter cell can run out of lines before the row's last piece.
    if (piece.firstLine >= lines.size()) {
        return {};
    }
    return lines.mid(piece.firstLine, piece.lines).join(u'\n');
}

}  // namespace KOLVEPreview
