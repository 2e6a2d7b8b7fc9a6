// Whether a bad entry an import met is one its writer had not finished when
// the log was read.
#pragma once

#include <cstdint>
#include <string>

namespace KolveImport {

// For an import's result -10..-13 at offset: true when the file ended inside
// the entry as the import read it, judged from the code and the entry as the
// file holds it now (the import saw at least as much of the log as was there
// before it, maybe more, so no size is assumed): its header or its CR LF still
// to come, or a header whose lengths agree, within the limit, with its CR LF
// in place (the rest to come, or come since). False for a malformed entry,
// whatever follows it, and when nothing can be read at offset.
bool EntryCutShort(const std::string& path, std::uint64_t offset, std::int32_t result);

// True when the file now ends at or before offset, or is gone: a bad entry an
// import met there was the log cut back under it.
bool LogEndsBy(const std::string& path, std::uint64_t offset);

}  // namespace KolveImport
