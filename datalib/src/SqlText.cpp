#include "SqlText.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {

namespace {

// The bytes of a word that may need escaping, each flagged by its top bit:
// a tab, newline, carriage return or backslash, or any other byte below 0x0E
// (rare, and looked at alone).
std::uint64_t MayNeedEscape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t low = (word - kOnes * 0x0E) & ~word & kHighs;
    std::uint64_t slash = word ^ (kOnes * '\\');
    std::uint64_t backslash = (slash - kOnes) & ~slash & kHighs;
    return low | backslash;
}

char* EscapeByte(char* out, char c) {
    char escaped = 0;
    switch (c) {
        case '\\':
            escaped = '\\';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        default:
            *out = c;
            return out + 1;
    }
    out[0] = '\\';
    out[1] = escaped;
    return out + 2;
}

}  // namespace

char* EscapeCopyValue(char* out, std::string_view value) {
    // Values are short and rarely hold anything to escape: eight bytes are
    // copied at a time, and a flagged byte is found without a byte loop.
    const char* data = value.data();
    const std::size_t size = value.size();
    std::size_t i = 0;
    // How many bytes before out are the bytes before i, as they were.
    std::size_t copied = 0;
    while (std::endian::native == std::endian::little && i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        std::memcpy(out, data + i, 8);
        const std::uint64_t flagged = MayNeedEscape(word);
        if (flagged == 0) {
            out += 8;
            i += 8;
            copied += 8;
            continue;
        }
        // The lowest flagged byte is the first one that may need escaping
        // (a borrow only runs upwards from a byte that is flagged itself).
        const auto clean = static_cast<std::size_t>(std::countr_zero(flagged) / 8);
        char* const at = out + clean;
        out = EscapeByte(at, data[i + clean]);
        copied = out == at + 1 ? copied + clean + 1 : 0;
        i += clean + 1;
    }
    // The tail as the value's last word, over bytes already copied as they
    // were, when none of its own bytes may need escaping.
    const std::size_t rest = size - i;
    if (std::endian::native == std::endian::little && rest > 0 && copied >= 8 - rest) {
        std::uint64_t word;
        std::memcpy(&word, data + size - 8, 8);
        if ((MayNeedEscape(word) >> (8 * (8 - rest))) == 0) {
            std::memcpy(out + rest - 8, &word, 8);
            return out + rest;
        }
    }
    for (; i < size; ++i) {
        out = EscapeByte(out, data[i]);
    }
    return out;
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
