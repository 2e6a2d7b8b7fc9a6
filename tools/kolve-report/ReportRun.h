// One run of the tool as a host of the print side: the printer, the grid,
// the header settings through IPrinter, then the preview or the print.
#pragma once

#include <KOLVEPreview/VSFlexGrid.h>

#include <QString>

#include "ReportOptions.h"
#include "ReportTable.h"
#include "TemporaryFiles.h"

namespace KolveReport {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // printing failed (reported on standard error)
inline constexpr int kExitUsage = 2;   // bad options or unreadable input

// Reads the input the options name into `sink`, row by row; raises
// InputError, also once rows went to the sink. Gives the notes on the input.
QStringList ReadInput(const ReportOptions& options, RowSink& sink);

// An output (the PDF, the error log) that names an input file, by file
// identity; empty when none does.
QString OutputOverwritesInput(const ReportOptions& options);

// What the options ask of the input that it cannot give; empty when none.
QString CheckOptionsAgainstInput(const ReportOptions& options, qsizetype dataRows);

// Prints the report read into `grid` (by GridRows, finished). Needs the
// application object. Messages go to standard error; the run's temporary
// files are kept in `temporaries`.
int RunReport(const ReportOptions& options, KOLVEPreview::VSFlexGrid& grid,
              TemporaryFiles& temporaries);

}  // namespace KolveReport
