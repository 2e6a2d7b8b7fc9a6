// Word-at-a-time work on the short texts of a row (dates, addresses, names):
// inline, so a value costs no call into the C library for its few bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Zorvat::Application::Data {

namespace detail {
inline std::uint64_t Word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
// True when none of a word's eight bytes has its top bit set or is zero.
inline bool PlainWord(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    return ((w | ((w - kOnes) & ~w)) & kHighs) == 0;
}
inline std::uint32_t Half(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
}  // namespace detail

// Whether n bytes at a and b are the same. Past eight bytes the last word
// overlaps the one before it rather than ending byte by byte.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    using detail::Half;
    using detail::Word;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (Word(a + i) != Word(b + i)) {
                return false;
            }
        }
        return Word(a + n - 8) == Word(b + n - 8);
    }
    if (n >= 4) {
        return Half(a) == Half(b) && Half(a + n - 4) == Half(b + n - 4);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Copies n bytes from src to dst (not overlapping), the same way.
inline void CopyBytes(char* dst, const char* src, std::size_t n) {
    if (n >= 8) {
        if (n > 64) {
            std::memcpy(dst, src, n);
            return;
        }
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(dst + i, src + i, 8);
        }
        std::memcpy(dst + n - 8, src + n - 8, 8);
        return;
    }
    if (n >= 4) {
        const std::uint32_t head = detail::Half(src), tail = detail::Half(src + n - 4);
        std::memcpy(dst, &head, 4);
        std::memcpy(dst + n - 4, &tail, 4);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = src[i];
    }
}

// True when every byte is ASCII and none is NUL: such a text passes every
// check a stored text must pass, and most values are such texts.
inline bool PlainAscii(std::string_view text) {
    using detail::PlainWord;
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (!PlainWord(detail::Word(p + i))) {
                return false;
            }
        }
        return PlainWord(detail::Word(p + n - 8));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == 0 || c >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace Zorvat::Application::Data
