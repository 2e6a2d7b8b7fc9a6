// One run of kolve-import: the schema if asked for, then each log through
// LogImporter (the parser's exactly-once Import), with its line of output.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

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

// A name as the several-logs output writes it: a tab or a line break in it
// would split its line, so control bytes and the backslash are C escapes.
std::string OutputName(const std::string& path);

class MessageLines;
// The warnings, then what stops the run before it imports: the note each
// log's line then carries.
std::optional<std::string> SaidBeforeImport(const ImportOptions& options, MessageLines& messages);
// The report tables (and the SQLite file) made; false, said why, when not.
bool CreateSchema(const std::string& database, std::chrono::milliseconds busyTimeout,
                  MessageLines& messages);

}  // namespace KolveImport
