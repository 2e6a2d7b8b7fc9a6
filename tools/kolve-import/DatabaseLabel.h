// How a report database is named in messages: a server address without the
// password that it may carry.
#pragma once

#include <string>
#include <string_view>

namespace KolveImport {

// "postgresql://user:secret@host/db?password=x" as
// "postgresql://user:***@host/db?password=***"; a file path unchanged.
std::string DatabaseLabel(std::string_view databasePath);

}  // namespace KolveImport
