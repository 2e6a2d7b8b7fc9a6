// Any texts as binding, site address, host key and computer name: the
// derivations either give a result or raise SiteError, nothing else; and
// lower-casing, by its byte loop or not, gives what ICU itself gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "SiteResolver.h"
#include "platform/SiteAddress.h"

namespace {

// A trap ends the process at once, so no catch block below can swallow a failed check.
void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The input's lines, as many as asked for; missing ones are empty.
std::string_view Field(std::string_view& rest) {
    // Without a newline, end is npos: the field takes all that is left and rest becomes empty.
    // "a\nb" gives "a", then "b", then empty fields.
    std::size_t end = rest.find('\n');
    std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

std::string IcuLower(std::string_view text, const icu::Locale& locale) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(locale);
    std::string out;
    s.toUTF8String(out);
    return out;
}

void CheckLower(std::string_view text, const DUVEzo::LowerCaser& lower) {
    // The buffer is kept between calls, so LowerInto has to give the right text whatever an
    // earlier, perhaps longer, one left there.
    static std::string buffer;
    const std::string expected = IcuLower(text, icu::Locale(lower.LocaleId()));
    Check(lower.Lower(text) == expected);
    Check(lower.LowerInto(text, buffer) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DUVEzo::LowerCaser english("en_US");
    static const DUVEzo::LowerCaser turkish("tr_TR");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // The low bit of the first byte picks the locale, and the byte stays part of the binding: ':'
    // (0x3A) gives English, '1' (0x31) Turkish.
    const bool useTurkish = !rest.empty() && (rest.front() & 1);
    const std::string_view binding = Field(rest);
    const std::string_view site = Field(rest);
    const std::string_view hostKey = Field(rest);
    const std::string_view computerName = Field(rest);
    const DUVEzo::LowerCaser& lower = useTurkish ? turkish : english;

    CheckLower(site, lower);
    CheckLower(hostKey, lower);

    std::string host;
    try {
        host = DUVEzo::BindingHost(binding, computerName);
        // The two searches differ only when there are at least two colons: ":80:" gives 0 and 3.
        // With one colon or none they agree, and BindingHost must then throw.
        Check(binding.find(':') != binding.rfind(':'));
    } catch (const DUVEzo::SiteError&) {
        Check(binding.find(':') == binding.rfind(':'));
        host = computerName;
    }
    try {
        std::string mapped = DUVEzo::MapSiteUrl(site, hostKey, host, lower);
        Check(!mapped.empty() && mapped.back() == '/');
        lower.Lower(mapped);
    } catch (const DUVEzo::SiteError&) {
        // The one accepted reason for a refusal is a host key that is empty once lower-cased.
        Check(lower.Lower(hostKey).empty());
    }
    if (auto address = DUVEzo::platform::ParseSiteAddress(site)) {
        Check(!address->Host.empty() && address->Port >= 0 && address->Port <= 65535);
    }
    return 0;
}
