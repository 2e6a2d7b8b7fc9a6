// An absolute web address taken apart as far as site resolution needs it:
// the parsed URI that the administration objects are opened with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DUVEzo::platform {

struct SiteAddress {
    std::string Scheme;  // lower case
    std::string Host;    // lower case (ASCII rules: host names are not words)
    std::int32_t Port = 0;
    std::string Path;  // from the first "/" after the host, with query and fragment
};

// Parses "scheme://[user@]host[:port][/path]". Without a port, http is 80 and
// https 443; another scheme needs its port. Nothing when it cannot be parsed.
std::optional<SiteAddress> ParseSiteAddress(std::string_view text);

// ASCII lower case, for names compared without regard to case.
std::string AsciiLower(std::string_view text);

}  // namespace DUVEzo::platform
