// Writing a page's content: numbers as PDF wants them, short and fast.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace KOLVEPreview::pdfcontent {

// A number to two decimals (a hundredth of a twip is far below any
// device), without trailing zeros, then a space.
inline void Append(std::string& out, double v) {
    long long n = std::llround(v * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char digits[24];
    int len = 0;
    long long whole = n / 100;
    do {
        digits[len++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (len) {
        out += digits[--len];
    }
    if (const int frac = static_cast<int>(n % 100)) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10) {
            out += static_cast<char>('0' + frac % 10);
        }
    }
    out += ' ';
}

inline void Append(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        Append(out, v);
    }
}

// A glyph number as four hex digits of a string in Identity-H.
inline void AppendGlyph(std::string& out, std::uint32_t glyph) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char g[4] = {kHex[(glyph >> 12) & 15], kHex[(glyph >> 8) & 15], kHex[(glyph >> 4) & 15],
                       kHex[glyph & 15]};
    out.append(g, 4);
}

}  // namespace KOLVEPreview::pdfcontent
