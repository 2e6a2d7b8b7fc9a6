// kolve-import --follow: one log or the *.log files of one folder imported,
// then imported again as they are written, until SIGTERM or SIGINT.
#pragma once

#include "ImportOptions.h"
#include "ImportRun.h"

namespace KolveImport {

// Gives the exit status: 0 when stopped by a signal, 1 when the run cannot
// start or go on.
int FollowImports(const ImportOptions& options, const RunStreams& streams);

}  // namespace KolveImport
