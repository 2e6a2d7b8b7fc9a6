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

bool IsAscii(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) {
            return false;
        }
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) & 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

void AssignCp1252AsUtf8(std::string_view bytes, std::string& out) {
    if (IsAscii(bytes.data(), bytes.size())) {
        out.assign(bytes);
        return;
    }
    out.clear();
    for (unsigned char b : bytes) {
        const Utf8Char& u = kTable[b];
        out.append(u.bytes, u.size);
    }
}

std::string_view Cp1252CharAsUtf8(unsigned char byte) {
    const Utf8Char& u = kTable[byte];
    return {u.bytes, u.size};
}

}  // namespace DUVEzo
