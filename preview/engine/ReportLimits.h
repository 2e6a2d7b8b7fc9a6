// What a report can carry, said plainly when it needs more: the host's page
// numbers are 16-bit, and a cell of a row cut across pages is wrapped whole.
#pragma once

#include <QString>
#include <QtGlobal>

#include "core/Contracts.h"

namespace KOLVEPreview {

// The most pages (and column bands) the host's 16-bit counts can number.
inline constexpr qint64 kMaxPages = 32767;
// The most characters a cell of a row taller than a page may hold: a few
// thousand pages of a narrow column, far beyond any real report's cell.
inline constexpr qint64 kMaxCellCharacters = qint64(4) * 1024 * 1024;

// A report beyond those limits (error 6, with what it needs). The page table
// it was being cut into is left empty.
class ReportLimitError : public PlatformError {
  public:
    explicit ReportLimitError(const QString& description)
        : PlatformError(kErrOverflow, description) {}
};

// "32,767": counts in messages, grouped the same whatever the locale.
QString Grouped(qint64 count);

// The page count as the host numbers it; beyond, "the report needs N pages;
// at most 32,767 can be printed".
qint16 PrintablePages(qint64 pages);
// The data columns (all but the heading column) as the host numbers them;
// beyond 32,767, "the report has N columns; at most 32,767 can be printed".
int PrintableColumns(int columns);
// Raises when the cell holds more than kMaxCellCharacters.
void CheckCellSize(const GridControl& grid, int row, int col);

}  // namespace KOLVEPreview
