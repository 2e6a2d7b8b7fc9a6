/*
 * Stops a report that exceeds the print limits by throwing ReportLimitError, whose message gives
 * the actual figure beside the limit, both written through Grouped.
 */
#include "engine/ReportLimits.h"

namespace KOLVEPreview {

QString Grouped(qint64 count) {
    QString digits = QString::number(count < 0 ? -count : count);
    // Works from the right so that a comma never shifts the positions still to come: 1234567 gets
    // one at 4, then at 1, giving 1,234,567. Stopping at 0 keeps 123 free of a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, u',');
    }
    return count < 0 ? u'-' + digits : digits;
}

qint16 PrintablePages(qint64 pages) {
    if (pages > kMaxPages) {
        throw ReportLimitError(
            QStringLiteral("the report needs %1 pages; at most %2 can be printed")
                .arg(Grouped(pages), Grouped(kMaxPages)));
    }
    return static_cast<qint16>(pages);
}

int PrintableColumns(int columns) {
    if (columns > kMaxPages) {
        throw ReportLimitError(
            QStringLiteral("the report has %1 columns; at most %2 can be printed")
                .arg(Grouped(columns), Grouped(kMaxPages)));
    }
    return columns;
}

void CheckCellSize(const GridControl& grid, int row, int col) {
    const qint64 size = grid.TextMatrix(row, col).size();
    if (size <= kMaxCellCharacters) {
        return;
    }
    // The heading names the column as the reader knows it.
    const QString heading = row > 0 ? grid.TextMatrix(0, col).simplified() : QString();
    // With no heading, or one over 40 characters, the message names the column by its number
    // alone.
    const QString column = heading.isEmpty() || heading.size() > 40
                               ? Grouped(col)
                               : QStringLiteral("%1 (%2)").arg(Grouped(col), heading);
    throw ReportLimitError(
        QStringLiteral("row %1, column %2 holds %3 characters; a cell can hold at most %4 "
                       "when its row is taller than a page")
            .arg(Grouped(row), column, Grouped(size), Grouped(kMaxCellCharacters)));
}

}  // namespace KOLVEPreview
