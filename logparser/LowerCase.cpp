#include "LowerCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace DUVEzo {

LowerCaser::LowerCaser() : LowerCaser(icu::Locale::getDefault().getName()) {}

LowerCaser::LowerCaser(std::string localeId) : localeId_(std::move(localeId)) {
    // Ask ICU itself which ASCII letters this locale lowers differently, so
    // the fast path agrees with ICU by construction. ICU's other context
    // rules (Lithuanian dot above, final sigma) need non-ASCII text, which
    // always takes ICU's way.
    for (unsigned c = 0; c < 256; ++c) {
        needsIcu_[c] = c >= 0x80;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string viaIcu;
        LowerWithIcu(std::string_view(&c, 1), viaIcu);
        needsIcu_[static_cast<unsigned char>(c)] =
            viaIcu != std::string(1, static_cast<char>(c - 'A' + 'a'));
    }
}

void LowerCaser::Lower(std::string_view text, std::string& out) const {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (needsIcu_[c]) {
            LowerWithIcu(text, out);
            return;
        }
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

std::string LowerCaser::Lower(std::string_view text) const {
    std::string out;
    Lower(text, out);
    return out;
}

void LowerCaser::LowerWithIcu(std::string_view text, std::string& out) const {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    s.toLower(icu::Locale(localeId_.c_str()));
    out.clear();
    s.toUTF8String(out);
}

}  // namespace DUVEzo
