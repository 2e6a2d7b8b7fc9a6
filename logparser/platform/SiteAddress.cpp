/*
 * Splits an absolute web address into scheme, host, port and path, refusing with nullopt whatever
 * it cannot split cleanly. ParseSiteAddress works from left to right: the scheme up to "://", then
 * the authority up to the first "/", "?" or "#", then the rest as the path. Scheme and host go
 * through AsciiLower, so two results can be compared directly. The scheme must be lowered before
 * the port is settled, because the default port is chosen by comparing it with "http" and "https".
 */
#include "platform/SiteAddress.h"

namespace DUVEzo::platform {
namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Shifts just the bytes A to Z by 32, so 'A' (65) becomes 'a' (97). Locale plays no part, and the
// bytes of multi-byte characters stay as they are.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return out;
}

std::optional<SiteAddress> ParseSiteAddress(std::string_view text) {
    std::size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0 || !IsAlpha(text[0])) {
        return std::nullopt;
    }
    for (char c : text.substr(0, sep)) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    SiteAddress address;
    address.Scheme = AsciiLower(text.substr(0, sep));

    std::string_view rest = text.substr(sep + 3);
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    address.Path = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
    // Everything up to the last '@' is dropped, so "a@b@host" leaves "host" and user information
    // never reaches the result.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }

    std::string_view host = authority;
    std::string_view port;
    // A bracketed host holds colons of its own, so the port is looked for only behind the ']':
    // "[::1]:8080" gives host "[::1]", brackets kept, and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            port = after.substr(1);
            if (port.empty()) {
                return std::nullopt;
            }
        }
    } else if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) {
            return std::nullopt;
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    for (char c : host) {
        // Where char is signed, bytes above 0x7F are negative and would pass for control
        // characters without this cast.
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '\\' || c == '<' || c == '>' || c == '"') {
            return std::nullopt;
        }
    }
    for (char c : address.Path) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return std::nullopt;
        }
    }
    address.Host = AsciiLower(host);

    if (!port.empty()) {
        // Five digits at most keep the value at or below 99999, so the sum below cannot overflow;
        // 65536 to 99999 are then refused by the range check.
        if (port.size() > 5) {
            return std::nullopt;
        }
        std::int32_t value = 0;
        for (char c : port) {
            if (!IsDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 65535) {
            return std::nullopt;
        }
        address.Port = value;
    } else if (address.Scheme == "http") {
        address.Port = 80;
    } else if (address.Scheme == "https") {
        address.Port = 443;
    } else {
        return std::nullopt;
    }
    return address;
}

}  // namespace DUVEzo::platform
