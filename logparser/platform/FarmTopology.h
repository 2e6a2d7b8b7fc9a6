// Stands in for the farm's administration objects and the web server's
// metabase: a topology file (JSON) that says which virtual servers answer to
// which addresses and which bindings each web server site has.
//
//   { "computerName": "SRV01",
//     "virtualServers": [ { "urls": ["http://portal"], "hostName": "portal",
//                           "port": 80, "iisInstanceId": 1 } ],
//     "metabase": { "1": { "ServerBindings": [":80:", ":81:intranet"] } } }
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SiteAddress.h"

namespace DUVEzo::platform {

// A farm file that cannot be read or is not a topology.
class FarmError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SPVirtualServer {
    std::int32_t Port = 0;
    std::string HostName;
    std::int32_t IISInstanceId = 0;
};

class FarmTopology {
  public:
    // Limits on the file, checked before it is parsed; a topology needs a few
    // kilobytes and five levels.
    static constexpr std::uint64_t kMaxFileSize = 16 << 20;
    static constexpr std::size_t kMaxDepth = 64;

    // Raises FarmError for a file that is missing, not a regular file, over
    // the limits, or not a topology. The path goes to the system as is.
    static FarmTopology FromFile(const std::string& path);
    static FarmTopology FromJson(const nlohmann::json& farm, std::string_view origin);
    // No farm file: the address's own host and port are the virtual server,
    // with the single binding ":{port}:{host}".
    static FarmTopology ForAddress(const SiteAddress& address);

    const std::string& ComputerName() const { return computerName_; }
    // The virtual server whose urls match the address's scheme, host and
    // port; nothing when none answers.
    std::optional<SPVirtualServer> OpenVirtualServer(const SiteAddress& address) const;
    // The metabase object at a directory path "IIS://LOCALHOST/W3SVC/{id}";
    // nullptr when there is none (a failed lookup).
    const nlohmann::json* GetObject(std::string_view adsPath) const;

  private:
    struct Server {
        SPVirtualServer info;
        std::vector<SiteAddress> urls;
    };
    std::string computerName_;
    std::vector<Server> servers_;
    nlohmann::json metabase_ = nlohmann::json::object();
};

// The machine's own host name.
std::string LocalComputerName();

}  // namespace DUVEzo::platform
