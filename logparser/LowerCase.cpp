#include "LowerCase.h"

#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

namespace DUVEzo {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Eight bytes at a time: the high bit of each byte of the two sums tells
// whether it is at least 'A' and whether it is past 'Z'. Exact only when
// every byte is below 0x80 (no byte then carries into the next).
std::uint64_t LowerWord(std::uint64_t word) {
    const std::uint64_t atLeastA = word + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = word + (0x80 - 'Z' - 1) * kOnes;
    return word | ((atLeastA ^ pastZ) & 0x80 * kOnes) >> 2;
}

// Writes the ASCII lower case of in[0, n) to out; false when a byte from
// 0x80 was seen, and out is then of no use.
bool LowerAscii(const char* in, std::size_t n, char* out) {
    std::uint64_t bits = 0;
    if (n >= 8) {
        std::uint64_t word;
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&word, in + i, 8);
            bits |= word;
            word = LowerWord(word);
            std::memcpy(out + i, &word, 8);
        }
        // The tail as one last word that overlaps the one before; it is read
        // from the input, so lowering those bytes twice does no harm.
        std::memcpy(&word, in + n - 8, 8);
        bits |= word;
        word = LowerWord(word);
        std::memcpy(out + n - 8, &word, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(in[i]);
            bits |= c;
            out[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
        }
    }
    return (bits & 0x80 * kOnes) == 0;
}

}  // namespace

LowerCaser::LowerCaser() : LowerCaser(icu::Locale::getDefault().getName()) {}

LowerCaser::LowerCaser(const std::string& localeId) : locale_(localeId.c_str()) {
    // Ask ICU itself which ASCII letters this locale lowers differently, so
    // the fast path agrees with ICU by construction. ICU's other context
    // rules (Lithuanian dot above, final sigma) need non-ASCII text, which
    // always goes to ICU.
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string viaIcu;
        LowerWithIcu(std::string_view(&c, 1), viaIcu);
        if (viaIcu != std::string(1, static_cast<char>(c - 'A' + 'a'))) {
            lowersUnlikeAscii_ += c;
        }
    }
}

void LowerCaser::Lower(std::string_view text, std::string& out) const {
    if (!lowersUnlikeAscii_.empty() &&
        text.find_first_of(lowersUnlikeAscii_) != std::string_view::npos) {
        LowerWithIcu(text, out);
        return;
    }
    out.resize(text.size());
    if (!LowerAscii(text.data(), text.size(), out.data())) {
        LowerWithIcu(text, out);
    }
}

std::string_view LowerCaser::LowerInto(std::string_view text, std::string& buffer) const {
    if (!lowersUnlikeAscii_.empty() &&
        text.find_first_of(lowersUnlikeAscii_) != std::string_view::npos) {
        LowerWithIcu(text, buffer);
        return buffer;
    }
    if (buffer.size() < text.size()) {
        buffer.resize(text.size());
    }
    if (!LowerAscii(text.data(), text.size(), buffer.data())) {
        LowerWithIcu(text, buffer);
        return buffer;
    }
    return {buffer.data(), text.size()};
}

std::string LowerCaser::Lower(std::string_view text) const {
    std::string out;
    Lower(text, out);
    return out;
}

void LowerCaser::LowerWithIcu(std::string_view text, std::string& out) const {
    // ICU's C functions into buffers kept between calls, with U+FFFD for
    // ill-formed input as UnicodeString's own conversions give.
    const auto length = static_cast<std::int32_t>(text.size());
    if (utf16_.size() < text.size() + 1) {
        utf16_.resize(text.size() + 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8WithSub(utf16_.data(), static_cast<std::int32_t>(utf16_.size()), &units,
                         text.data(), length, 0xFFFD, nullptr, &status);
    std::int32_t lowered = 0;
    for (;;) {
        status = U_ZERO_ERROR;
        lowered = u_strToLower(lowered_.data(), static_cast<std::int32_t>(lowered_.size()),
                               utf16_.data(), units, locale_.getName(), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        lowered_.resize(static_cast<std::size_t>(lowered) + 1);
    }
    if (U_FAILURE(status)) {
        lowered = 0;
    }
    // Three UTF-8 bytes at most for each UTF-16 unit.
    out.resize(static_cast<std::size_t>(lowered) * 3 + 1);
    std::int32_t bytes = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &bytes, lowered_.data(),
                       lowered, 0xFFFD, nullptr, &status);
    out.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(bytes));
}

}  // namespace DUVEzo
