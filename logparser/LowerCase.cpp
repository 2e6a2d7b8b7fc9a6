#include "LowerCase.h"

#include <cstdint>
#include <cstring>

namespace DUVEzo {
namespace {

bool IsAscii(std::string_view text) {
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i) {
        bits |= static_cast<unsigned char>(text[i]);
    }
    return (bits & 0x8080808080808080ULL) == 0;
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
    if (!IsAscii(text) || (!lowersUnlikeAscii_.empty() &&
                           text.find_first_of(lowersUnlikeAscii_) != std::string_view::npos)) {
        LowerWithIcu(text, out);
        return;
    }
    out.resize(text.size());
    char* o = out.data();
    const char* in = text.data();
    std::size_t i = 0;
    // Eight ASCII bytes at a time: the high bit of each byte of the two sums
    // tells whether it is at least 'A' and whether it is past 'Z'; no byte
    // carries into the next since every byte is below 0x80.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t atLeastA = word + (0x80 - 'A') * kOnes;
        const std::uint64_t pastZ = word + (0x80 - 'Z' - 1) * kOnes;
        word |= ((atLeastA ^ pastZ) & 0x80 * kOnes) >> 2;
        std::memcpy(o + i, &word, 8);
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        o[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

std::string LowerCaser::Lower(std::string_view text) const {
    std::string out;
    Lower(text, out);
    return out;
}

void LowerCaser::LowerWithIcu(std::string_view text, std::string& out) const {
    scratch_ = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    scratch_.toLower(locale_);
    out.clear();
    scratch_.toUTF8String(out);
}

}  // namespace DUVEzo
