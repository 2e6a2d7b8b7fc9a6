// Recognising a web under every name its web server answers to: the virtual
// server's host key, its bindings, and the site address rewritten per binding.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "LowerCase.h"
#include "platform/FarmTopology.h"

namespace DUVEzo {

// A site that cannot be resolved or a binding that gives no host.
class SiteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct VirtualServerInfo {
    std::string HostKey;                // host name, ":" and port unless 80 or 443
    std::vector<std::string> Bindings;  // "address:port:host header", metabase order
};

// The farm file when one is named, else the default topology for webURL.
// Raises SiteError for an address that cannot be parsed, FarmError for a bad file.
platform::FarmTopology OpenFarm(const std::string& farmFile, std::string_view webURL);

// Raises SiteError when webURL cannot be parsed or no virtual server answers
// to it. A failed metabase lookup is no failure: the bindings are empty.
VirtualServerInfo ResolveSite(std::string_view webURL, const platform::FarmTopology& farm);

// The host text of a binding, with ":port" unless the port is "80". Raises
// SiteError for a binding with fewer than two colons.
std::string BindingHost(std::string_view binding, std::string_view computerName);

// The site address, lower-cased, with every occurrence of the lower-cased
// host key replaced by the host text (which keeps its case), ending with "/".
std::string MapSiteUrl(std::string_view siteAddress, std::string_view hostKey,
                       std::string_view hostText, const LowerCaser& lower);

// The lower-cased mapped site address of each binding, formed on first use:
// it depends only on the binding and the site address, but a binding that
// fails must fail only when an entry's comparison first reaches it.
class BindingAddresses {
  public:
    BindingAddresses(const VirtualServerInfo& site, std::string siteAddress,
                     std::string computerName, const LowerCaser& lower);

    std::size_t Count() const { return bindings_.size(); }
    const std::string& LowerMapped(std::size_t index) {
        const std::optional<std::string>& slot = mapped_[index];
        return slot ? *slot : Form(index);
    }

  private:
    const std::string& Form(std::size_t index);

    std::vector<std::string> bindings_;
    std::string hostKey_;
    std::string siteAddress_;
    std::string computerName_;
    const LowerCaser& lower_;
    std::vector<std::optional<std::string>> mapped_;
};

}  // namespace DUVEzo
