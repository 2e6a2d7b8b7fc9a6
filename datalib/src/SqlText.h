// Text forms the PostgreSQL backend writes for the server.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Zorvat::Application::Data {

namespace copy_text {

// The bytes of a word that may need escaping, each flagged by its top bit:
// a tab, newline, carriage return or backslash, or any other byte below 0x0E
// (rare, and looked at alone).
inline std::uint64_t MayNeedEscape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t low = (word - kOnes * 0x0E) & ~word & kHighs;
    std::uint64_t slash = word ^ (kOnes * '\\');
    std::uint64_t backslash = (slash - kOnes) & ~slash & kHighs;
    return low | backslash;
}

inline char* EscapeByte(char* out, char c) {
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

}  // namespace copy_text

// Writes a value in COPY's text format at out, which has room for twice its
// size: backslash, tab, newline and carriage return become \\, \t, \n, \r.
// Gives the end of what it wrote. Inline: the writer calls it for every
// value of every row.
[[gnu::always_inline]] inline char* EscapeCopyValue(char* out, std::string_view value) {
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
        const std::uint64_t flagged = copy_text::MayNeedEscape(word);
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
        out = copy_text::EscapeByte(at, data[i + clean]);
        copied = out == at + 1 ? copied + clean + 1 : 0;
        i += clean + 1;
    }
    // The tail as the value's last word, over bytes already copied as they
    // were, when none of its own bytes may need escaping.
    const std::size_t rest = size - i;
    if (std::endian::native == std::endian::little && rest > 0 && copied >= 8 - rest) {
        std::uint64_t word;
        std::memcpy(&word, data + size - 8, 8);
        if ((copy_text::MayNeedEscape(word) >> (8 * (8 - rest))) == 0) {
            std::memcpy(out + rest - 8, &word, 8);
            return out + rest;
        }
    }
    for (; i < size; ++i) {
        out = copy_text::EscapeByte(out, data[i]);
    }
    return out;
}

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
