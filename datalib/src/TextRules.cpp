// What a text must be to be stored, and how a catalogue name is written in SQL.
#include <cstdint>
#include <cstring>
#include <string>

#include "Backend.h"
#include "TextBytes.h"

namespace Zorvat::Application::Data {
namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is malformed (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t b0 = byte(i);
    std::size_t n;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < n) {
        return 0;
    }
    if (byte(i + 1) < lo || byte(i + 1) > hi) {
        return 0;
    }
    for (std::size_t k = 2; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

const char* TextProblem(std::string_view value) {
    // Most values are plain ASCII: pass them eight bytes at a time while no
    // byte has its top bit set and none is zero.
    std::size_t i = 0;
    while (i + 8 <= value.size() && detail::PlainWord(detail::Word(value.data() + i))) {
        i += 8;
    }
    while (i < value.size()) {
        auto c = static_cast<std::uint8_t>(value[i]);
        if (c == 0) {
            // Would be cut short by the engines' C-string paths.
            return "contains a NUL character";
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = Utf8SequenceLength(value, i);
        if (n == 0) {
            return "is not valid UTF-8 text";
        }
        i += n;
    }
    return nullptr;
}

}  // namespace Zorvat::Application::Data
