// Finding where an entry's text ends, and whether it is ASCII, in one pass.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DUVEzo {

// A text's length (to its first NUL, or to its bound) and whether every
// byte before that is below 0x80.
struct TextEnd {
    std::size_t length = 0;
    bool ascii = true;
};

// The text at base + at, bounded by base + end; at <= end <= size, and
// base[0, size) is all that may be read. A word at a time: texts are short,
// so this inline beats a call to memchr. Little-endian only: the lowest
// flagged byte of a word must be its first.
inline TextEnd ScanTextWords(const unsigned char* base, std::size_t size, std::size_t at,
                             std::size_t end) {
    (void)size;
    const unsigned char* p = base + at;
    const std::size_t n = end - at;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t bits = 0;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // The lowest flagged byte is always the first zero byte.
            if (std::uint64_t zero = (word - kOnes) & ~word & kHighs) {
                const auto before = static_cast<unsigned>(std::countr_zero(zero) / 8);
                if (before > 0) {
                    bits |= word & (~std::uint64_t{0} >> (64 - 8 * before));
                }
                return {i + before, (bits & kHighs) == 0};
            }
            bits |= word;
        }
    }
    while (i < n && p[i] != 0) {
        bits |= p[i];
        ++i;
    }
    return {i, (bits & kHighs) == 0};
}

#if defined(__SSE2__)
[[gnu::noinline]] inline TextEnd ScanFewerThanSixteen(const unsigned char* base, std::size_t size,
                                                      std::size_t at, std::size_t end) {
    return ScanTextWords(base, size, at, end);
}

// The same, sixteen bytes at a time. A load that would pass base + size is
// taken from the last sixteen readable bytes instead and its flags shifted
// into place, so the bytes read never leave base[0, size); bytes past end
// are read but never counted.
// Inlined whole: a call costs as much as the scan of a short text.
[[gnu::always_inline]] inline TextEnd ScanTextSse2(const unsigned char* base, std::size_t size,
                                                   std::size_t at, std::size_t end) {
    if (size < 16) [[unlikely]] {
        return ScanFewerThanSixteen(base, size, at, end);
    }
    const __m128i zeros = _mm_setzero_si128();
    unsigned highs = 0;
    for (std::size_t from = at;; from += 16) {
        unsigned zero, high;
        if (from + 16 <= size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + from));
            zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zeros)));
            high = static_cast<unsigned>(_mm_movemask_epi8(v));
        } else {
            const std::size_t back = from - (size - 16);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + size - 16));
            zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zeros))) >> back;
            high = static_cast<unsigned>(_mm_movemask_epi8(v)) >> back;
        }
        // The bound stops the text as a NUL there would.
        zero |= end - from < 16 ? 1u << (end - from) : 0;
        if (zero != 0) {
            const auto before = static_cast<unsigned>(std::countr_zero(zero));
            highs |= high & ((1u << before) - 1);
            return {from + before - at, highs == 0};
        }
        highs |= high;
    }
}
#endif

[[gnu::always_inline]] inline TextEnd ScanText(const unsigned char* base, std::size_t size,
                                               std::size_t at, std::size_t end) {
#if defined(__SSE2__)
    return ScanTextSse2(base, size, at, end);
#else
    return ScanTextWords(base, size, at, end);
#endif
}

}  // namespace DUVEzo
