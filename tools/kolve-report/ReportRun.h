// One run of the tool as a host of the print side: the printer, the grid,
// the header settings through IPrinter, then the preview or the print.
#pragma once

#include <QString>

#include "ReportOptions.h"
#include "ReportTable.h"
#include "TemporaryFiles.h"

namespace KolveReport {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // printing failed (reported on standard error)
inline constexpr int kExitUsage = 2;   // bad options or unreadable input

// Reads the input the options name; raises InputError.
ReportTable ReadInput(const ReportOptions& options);

// An output (the PDF, the error log) that names an input file, by file
// identity; empty when none does.
QString OutputOverwritesInput(const ReportOptions& options);

// What the options ask of the input that it cannot give; empty when none.
QString CheckOptionsAgainstInput(const ReportOptions& options, const ReportTable& table);

// Needs the application object. Messages go to standard error; the run's
// temporary files are kept in `temporaries`.
int RunReport(const ReportOptions& options, ReportTable table, TemporaryFiles& temporaries);

}  // namespace KolveReport
