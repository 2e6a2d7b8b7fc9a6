// How a report database is named in messages: the data library's label,
// which never shows a server's password.
#pragma once

#include <string>
#include <string_view>

namespace KolveImport {

// A server address redacted, in the form it was given; a file path unchanged.
std::string DatabaseLabel(std::string_view databasePath);

}  // namespace KolveImport
