// Writing a page's content: numbers as PDF wants them, short and fast.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace KOLVEPreview::pdfcontent {

// A number of hundredths, written as a decimal without trailing zeros, then
// a space.
inline void AppendHundredths(std::string& out, long long n) {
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

// A number to two decimals (a hundredth of a twip is far below any
// device).
inline long long Hundredths(double v) {
    return std::llround(v * 100);
}

inline void Append(std::string& out, double v) {
    AppendHundredths(out, Hundredths(v));
}

inline void Append(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        Append(out, v);
    }
}

// A glyph number as two bytes of a literal string in Identity-H: half the
// bytes of hex digits to write and to deflate.
inline void AppendGlyphBytes(std::string& out, std::uint32_t glyph) {
    for (const char b : {static_cast<char>((glyph >> 8) & 0xFF), static_cast<char>(glyph & 0xFF)}) {
        switch (b) {
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += b;
                break;
            case '\r':  // a bare CR in a string reads as LF
                out += "\\r";
                break;
            default:
                out += b;
        }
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
