#include "Cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace DUVEzo {
namespace {

// 0x80..0x9F are where windows-1252 differs from Latin-1. The five bytes it
// leaves undefined become the C1 controls of the same value, as Windows
// itself converts them, so no byte is ever lost.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Utf8Char {
    std::uint8_t size = 0;
    char bytes[3] = {};
};

constexpr Utf8Char Encode(char32_t c) {
    Utf8Char u;
    if (c < 0x80) {
        u.size = 1;
        u.bytes[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        u.size = 2;
        u.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        u.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        u.size = 3;
        u.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        u.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return u;
}

constexpr std::array<Utf8Char, 256> BuildTable() {
    std::array<Utf8Char, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        char32_t c = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : b;
        table[b] = Encode(c);
    }
    return table;
}

constexpr std::array<Utf8Char, 256> kTable = BuildTable();

template <typename T>
std::uint64_t Load(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Texts are short: OR their bytes together a word at a time, the tail as
// one overlapping word, with no branch on the data.
bool IsAscii(const char* p, std::size_t n) {
    std::uint64_t bits = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            bits |= Load<std::uint64_t>(p + i);
        }
        bits |= Load<std::uint64_t>(p + n - 8);
    } else {
        if (n & 4) {
            bits |= Load<std::uint32_t>(p);
            p += 4;
        }
        if (n & 2) {
            bits |= Load<std::uint16_t>(p);
            p += 2;
        }
        if (n & 1) {
            bits |= static_cast<unsigned char>(*p);
        }
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

// Decodes into out, which must have room for three bytes per byte; gives
// the length written.
std::size_t DecodeInto(std::string_view bytes, char* out) {
    char* w = out;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        // Runs of ASCII (most of such a text) go eight bytes at a time.
        while (end - p >= 8) {
            const std::uint64_t word = Load<std::uint64_t>(p);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            std::memcpy(w, &word, 8);
            p += 8;
            w += 8;
        }
        if (p == end) {
            break;
        }
        const auto b = static_cast<unsigned char>(*p++);
        if (b < 0x80) {
            *w++ = static_cast<char>(b);
        } else {
            const Utf8Char& u = kTable[b];
            std::memcpy(w, u.bytes, 3);
            w += u.size;
        }
    }
    return static_cast<std::size_t>(w - out);
}

}  // namespace

void AssignCp1252AsUtf8(std::string_view bytes, std::string& out) {
    if (IsAscii(bytes.data(), bytes.size())) {
        out.assign(bytes);
        return;
    }
    // Room for the worst case, three bytes each, then cut to what was used.
    out.resize(bytes.size() * 3);
    out.resize(DecodeInto(bytes, out.data()));
}

std::string_view Cp1252AsUtf8(std::string_view bytes, std::string& scratch) {
    if (IsAscii(bytes.data(), bytes.size())) {
        return bytes;
    }
    // The scratch space only grows, so it is not filled again for each text.
    if (scratch.size() < bytes.size() * 3) {
        scratch.resize(bytes.size() * 3);
    }
    return {scratch.data(), DecodeInto(bytes, scratch.data())};
}

std::string_view Cp1252CharAsUtf8(unsigned char byte) {
    const Utf8Char& u = kTable[byte];
    return {u.bytes, u.size};
}

}  // namespace DUVEzo
