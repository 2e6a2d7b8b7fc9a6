/*
 * Writes result lines until one fails, then reports that failure once and silently drops every
 * later line.
 */
#include "ResultLines.h"

#include <cerrno>

namespace KolveImport {

void ResultLines::Write(const std::string& line) {
    if (failure_.Failed()) {
        return;
    }
    errno = 0;
    out_ << line << '\n' << std::flush;
    if (!failure_.Check(!out_.fail())) {
        messages_.Write("cannot write the standard output: " + failure_.Reason());
    }
}

}  // namespace KolveImport
