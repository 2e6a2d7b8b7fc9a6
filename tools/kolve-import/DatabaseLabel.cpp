#include "DatabaseLabel.h"

#include <algorithm>
#include <cctype>

namespace KolveImport {
namespace {

constexpr std::string_view kMask = "***";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

std::string DatabaseLabel(std::string_view path) {
    if (!StartsWithNoCase(path, "postgresql://") && !StartsWithNoCase(path, "postgres://")) {
        return std::string(path);
    }
    const std::size_t authorityAt = path.find("://") + 3;
    const std::size_t authorityEnd = std::min(path.find_first_of("/?", authorityAt), path.size());
    std::string shown(path.substr(0, authorityAt));
    const std::string_view authority = path.substr(authorityAt, authorityEnd - authorityAt);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        const std::size_t colon = user.find(':');
        shown += colon == std::string_view::npos
                     ? user
                     : std::string(user.substr(0, colon + 1)) + std::string(kMask);
        shown += authority.substr(at);
    } else {
        shown += authority;
    }

    // The query may carry the password too, as password=...
    std::string_view rest = path.substr(authorityEnd);
    const std::size_t query = rest.find('?');
    shown += rest.substr(0, query);
    if (query == std::string_view::npos) {
        return shown;
    }
    rest.remove_prefix(query);
    while (!rest.empty()) {
        const char separator = rest.front();  // '?' or '&'
        rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view parameter = rest.substr(0, end);
        shown += separator;
        if (StartsWithNoCase(parameter, "password=")) {
            shown += std::string(parameter.substr(0, 9)) + std::string(kMask);
        } else {
            shown += parameter;
        }
        rest.remove_prefix(end);
    }
    return shown;
}

}  // namespace KolveImport
