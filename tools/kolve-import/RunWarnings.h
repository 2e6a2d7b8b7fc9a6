// What a run says before it imports anything: options that would quietly
// add fewer rows than asked for, and a farm file that cannot be read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ImportOptions.h"

namespace KolveImport {

// --farm, else $KOLVE_FARM_FILE, else empty (no farm file), as the parser
// chooses it.
std::string FarmFileOf(const ImportOptions& options);

// Warnings, one message each: no farm file, a --type that adds no rows, a
// --report that looks like "List Visits" but is not it.
std::vector<std::string> RunWarnings(const ImportOptions& options);

// Why the farm file cannot be used, when it is not a regular file (reading
// a FIFO or a device would never end); nothing otherwise.
std::optional<std::string> FarmFileProblem(const std::string& farmFile);

}  // namespace KolveImport
