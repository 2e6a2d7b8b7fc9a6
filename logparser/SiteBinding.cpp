#include "DUVEzo/SiteBinding.h"

#include <exception>

#include "SiteResolver.h"

namespace DUVEzo {

std::optional<std::string> DefaultBinding(std::string_view webURL) {
    // Resolved as an import without a farm file resolves it, so the two agree.
    try {
        const VirtualServerInfo site = ResolveSite(webURL, OpenFarm("", webURL));
        if (site.Bindings.size() == 1) {
            return site.Bindings.front();
        }
    } catch (const std::exception&) {
        // Not an absolute address: the import says so itself.
    }
    return std::nullopt;
}

}  // namespace DUVEzo
