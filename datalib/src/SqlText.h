// Text forms the PostgreSQL backend writes for the server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Zorvat::Application::Data {

// Writes a value in COPY's text format at out, which has room for twice its
// size: backslash, tab, newline and carriage return become \\, \t, \n, \r.
// Gives the end of what it wrote.
char* EscapeCopyValue(char* out, std::string_view value);

struct NumberedSql {
    std::string text;
    std::size_t parameters = 0;
};

// Turns each "?" placeholder into $1, $2, ... Question marks inside quoted
// strings, quoted names and comments stay as they are.
NumberedSql NumberPlaceholders(std::string_view sql);

// Puts literals[n] (SQL text, quoted by the caller) in place of the n-th "?"
// placeholder; a count that does not match raises DataError.
std::string WithLiterals(std::string_view sql, const std::vector<std::string>& literals);

}  // namespace Zorvat::Application::Data
