#include "SqlText.h"

#include <cstdint>
#include <cstring>

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {

namespace {

// True when one of the eight bytes is a tab, newline, carriage return or
// backslash, or any other byte below 0x0E (rare, and checked byte by byte).
bool MayNeedEscape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t low = (word - kOnes * 0x0E) & ~word & kHighs;
    std::uint64_t slash = word ^ (kOnes * '\\');
    std::uint64_t backslash = (slash - kOnes) & ~slash & kHighs;
    return (low | backslash) != 0;
}

}  // namespace

void AppendCopyValue(std::string& out, std::string_view value) {
    // Values rarely hold anything to escape: copy clean spans whole, found
    // eight bytes at a time.
    const char* data = value.data();
    const std::size_t size = value.size();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            if (!MayNeedEscape(word)) {
                i += 8;
                continue;
            }
        }
        const char* escaped = nullptr;
        switch (data[i]) {
            case '\\':
                escaped = "\\\\";
                break;
            case '\t':
                escaped = "\\t";
                break;
            case '\n':
                escaped = "\\n";
                break;
            case '\r':
                escaped = "\\r";
                break;
            default:
                ++i;
                continue;
        }
        out.append(data + start, i - start);
        out.append(escaped, 2);
        start = ++i;
    }
    out.append(data + start, size - start);
}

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
