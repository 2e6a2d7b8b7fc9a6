// One run of kolve-import: the schema if asked for, then each log through
// LogImporter (the parser's exactly-once Import), with its line of output.
#pragma once

#include <cstdio>
#include <ostream>

#include "ImportOptions.h"

namespace KolveImport {

// Where a run writes: results to out, messages and progress to err.
struct RunStreams {
    std::ostream& out;
    std::FILE* err;
    bool errIsTerminal = false;
};

// Gives the exit status: 0 when every result is 1, else 1.
int RunImports(const ImportOptions& options, const RunStreams& streams);

}  // namespace KolveImport
