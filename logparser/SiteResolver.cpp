/*
 * Finds the virtual server that answers to a web address and rewrites a site address into the form
 * it has under each of that server's bindings. OpenFarm supplies the topology that ResolveSite
 * searches for the host key and bindings. BindingAddresses copies these and, when an index is
 * first asked for, runs BindingHost and then MapSiteUrl and keeps the result. Addresses that do
 * not parse and malformed bindings are raised as SiteError.
 */
#include "SiteResolver.h"

namespace DUVEzo {
namespace {

// An outside text in a message: at most about 200 bytes of it, whole UTF-8
// sequences, so that a huge address does not become a huge message.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 200;
    if (text.size() <= kShown) {
        return "\"" + std::string(text) + "\"";
    }
    std::size_t cut = kShown;
    // text[cut] is the first byte left out. If it continues a sequence, the cut moves back to the
    // lead byte: a two-byte character at 199 and 200 leaves 199 bytes shown.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) +
           " bytes)";
}

// The virtual server is looked up by the address in lower case. Host names
// are not words, so ASCII rules apply here whatever the locale: under
// Turkish rules "INTRANET" would become "ıntranet" and match no server.
platform::SiteAddress ParseWebUrl(std::string_view webURL) {
    std::optional<platform::SiteAddress> address =
        platform::ParseSiteAddress(platform::AsciiLower(webURL));
    if (!address) {
        throw SiteError("Invalid URI: " + Quoted(webURL) + " is not an absolute web address.");
    }
    return std::move(*address);
}

}  // namespace

platform::FarmTopology OpenFarm(const std::string& farmFile, std::string_view webURL) {
    // With a farm file webURL is not parsed here, so a bad address shows up only in ResolveSite.
    if (!farmFile.empty()) {
        return platform::FarmTopology::FromFile(farmFile);
    }
    return platform::FarmTopology::ForAddress(ParseWebUrl(webURL));
}

VirtualServerInfo ResolveSite(std::string_view webURL, const platform::FarmTopology& farm) {
    platform::SiteAddress address = ParseWebUrl(webURL);
    std::optional<platform::SPVirtualServer> server = farm.OpenVirtualServer(address);
    if (!server) {
        throw SiteError("No virtual server answers to " + Quoted(webURL) + ".");
    }
    VirtualServerInfo info;
    // Both default ports are dropped whatever the scheme: 443 gives the bare name, 8080 gives
    // "name:8080".
    info.HostKey = server->Port == 80 || server->Port == 443
                       ? server->HostName
                       : server->HostName + ":" + std::to_string(server->Port);

    const std::string path = "IIS://LOCALHOST/W3SVC/" + std::to_string(server->IISInstanceId);
    const nlohmann::json* site = farm.GetObject(path);
    if (site == nullptr || !site->is_object()) {
        return info;
    }
    auto bindings = site->find("ServerBindings");
    if (bindings == site->end() || !bindings->is_array()) {
        return info;
    }
    for (const nlohmann::json& binding : *bindings) {
        if (binding.is_string()) {
            info.Bindings.push_back(binding.get<std::string>());
        }
    }
    return info;
}

std::string BindingHost(std::string_view binding, std::string_view computerName) {
    const std::size_t first = binding.find(':');
    const std::size_t last = binding.rfind(':');
    // Equal positions mean there is just one colon, so no port can be cut out between two.
    if (first == std::string_view::npos || first == last) {
        throw SiteError("The server binding " + Quoted(binding) +
                        " is not of the form address:port:host.");
    }
    std::string_view port = binding.substr(first + 1, last - first - 1);
    std::string host;
    // Nothing after the last colon means no host header, so the address stands in, or the computer
    // name if that is empty too: ":8080:" on "web1" gives "web1:8080".
    if (last == binding.size() - 1) {
        host = first == 0 ? std::string(computerName) : std::string(binding.substr(0, first));
    } else {
        host = binding.substr(last + 1);
    }
    // Only "80" is left out, so ":443:portal" gives "portal:443".
    if (port != "80") {
        host += ':';
        host += port;
    }
    return host;
}

std::string MapSiteUrl(std::string_view siteAddress, std::string_view hostKey,
                       std::string_view hostText, const LowerCaser& lower) {
    const std::string site = lower.Lower(siteAddress);
    const std::string key = lower.Lower(hostKey);
    // An empty key would match at every position without moving the search forward, and the loop
    // below would not end.
    if (key.empty()) {
        throw SiteError("The virtual server has an empty host name.");
    }
    std::string mapped;
    mapped.reserve(site.size() + hostText.size());
    std::size_t from = 0;
    // Replaces the key in the path as well as in the host: with key "portal" and host "web",
    // "portal/a/portal/" becomes "web/a/web/". The search runs over the source text, so inserted
    // text is not matched again.
    for (std::size_t at; (at = site.find(key, from)) != std::string::npos; from = at + key.size()) {
        mapped.append(site, from, at - from);
        mapped.append(hostText);
    }
    mapped.append(site, from, std::string::npos);
    if (mapped.empty() || mapped.back() != '/') {
        mapped += '/';
    }
    return mapped;
}

BindingAddresses::BindingAddresses(const VirtualServerInfo& site, std::string siteAddress,
                                   std::string computerName, const LowerCaser& lower)
    : bindings_(site.Bindings),
      hostKey_(site.HostKey),
      siteAddress_(std::move(siteAddress)),
      computerName_(std::move(computerName)),
      lower_(lower),
      mapped_(bindings_.size()) {}

// If a step raises, the slot stays empty and the next request for this index tries again and
// raises again.
const std::string& BindingAddresses::Form(std::size_t index) {
    std::string host = BindingHost(bindings_[index], computerName_);
    std::optional<std::string>& slot = mapped_[index];
    // Lowered once more because MapSiteUrl inserts the host text with its case kept.
    slot = lower_.Lower(MapSiteUrl(siteAddress_, hostKey_, host, lower_));
    return *slot;
}

}  // namespace DUVEzo
