// Whether a log's entry was cut short by the end of the file as it stood:
// the entry its writer had not finished when the log was read.
#pragma once

#include <cstdint>
#include <string>

namespace KolveImport {

// True when the entry at offset does not lie whole within the log's first
// end bytes: too few for its header and CR LF, or fewer than its header
// declares. False when it does, when its declared lengths disagree or
// exceed the limit (malformed, whatever follows), or it cannot be read.
bool EntryCutShort(const std::string& path, std::uint64_t offset, std::uint64_t end);

}  // namespace KolveImport
