#include "SqlText.h"

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {

namespace {

// Copies sql with each "?" placeholder replaced by what place(n, out) appends
// for the n-th one (from 0); quoted strings, quoted names and comments are
// copied as they are.
template <typename Place>
std::size_t ReplacePlaceholders(std::string_view sql, std::string& out, Place place) {
    out.reserve(sql.size() + 8);
    std::size_t placed = 0;
    std::size_t i = 0;
    auto copyUntil = [&](std::string_view end) {
        // Copies through the next `end` (or to the end of the text).
        std::size_t found = sql.find(end, i);
        std::size_t stop = found == std::string_view::npos ? sql.size() : found + end.size();
        out.append(sql.substr(i, stop - i));
        i = stop;
    };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside ends and restarts the span: same result.
            out += c;
            ++i;
            copyUntil(std::string_view(&c, 1));
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            copyUntil("\n");
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            out += "/*";
            i += 2;
            copyUntil("*/");
        } else if (c == '?') {
            place(placed++, out);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return placed;
}

}  // namespace

NumberedSql NumberPlaceholders(std::string_view sql) {
    NumberedSql result;
    result.parameters = ReplacePlaceholders(sql, result.text, [](std::size_t n, std::string& out) {
        out += '$';
        out += std::to_string(n + 1);
    });
    return result;
}

std::string WithLiterals(std::string_view sql, const std::vector<std::string>& literals) {
    std::string text;
    const std::size_t placed = ReplacePlaceholders(sql, text, [&](std::size_t n, std::string& out) {
        if (n < literals.size()) {
            out += literals[n];
        }
    });
    if (placed != literals.size()) {
        throw DataError("the statement has " + std::to_string(placed) + " placeholders for " +
                        std::to_string(literals.size()) + " values");
    }
    return text;
}

}  // namespace Zorvat::Application::Data
