/*
 * Builds a topology either from a JSON file or from a single address, then answers lookups on it.
 * The file path runs through a bounded read, a nesting check and the JSON parse before the fields
 * are checked one by one, and what fails a check on the way is raised as FarmError. The lookups do
 * not throw for a miss: an address without a virtual server gives an empty optional, and a path
 * without a metabase object gives nullptr. A server's IISInstanceId and the key of its metabase
 * object have to agree for the two lookups to lead to the same site.
 */
#include "platform/FarmTopology.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/UniqueFd.h"

namespace DUVEzo::platform {
namespace {

// Kept in lower case because GetObject lowers the start of the path before comparing.
constexpr std::string_view kSitePathPrefix = "iis://localhost/w3svc/";

// Being noreturn, it lets callers use an iterator or value right after the check that calls this,
// with no else branch.
[[noreturn]] void Invalid(std::string_view origin, const std::string& why) {
    throw FarmError("Farm topology " + std::string(origin) + ": " + why);
}

// The whole file, which must be a regular one of at most kMaxFileSize bytes.
std::string ReadFarmFile(const std::string& path) {
    // The system would take the name only up to its NUL.
    if (path.find('\0') != std::string::npos) {
        Invalid(path, "cannot be read (its name holds a NUL byte)");
    }
    // O_NONBLOCK so that a FIFO or a device cannot hold the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen()) {
        Invalid(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the one that is read
    // even if the name is replaced meanwhile.
    if (::fstat(fd.Get(), &st) != 0) {
        Invalid(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(st.st_mode)) {
        Invalid(path, "is not a regular file");
    }
    const std::string tooLarge =
        "is larger than " + std::to_string(FarmTopology::kMaxFileSize) + " bytes";
    // Turns down a file already too large before a buffer of its size is allocated.
    if (static_cast<std::uint64_t>(st.st_size) > FarmTopology::kMaxFileSize) {
        Invalid(path, tooLarge);
    }
    // Read to the end rather than to the size seen, one byte past the limit
    // at most: the file may have grown since.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t have = 0;
    for (;;) {
        // Growing comes before reading, since a read into no room returns 0 and would pass for the
        // end of the file. The spare byte spares an unchanged file this step: 100 bytes get a
        // buffer of 101, the first read can fill 100, and the next finds the end.
        if (have == text.size()) {
            // The buffer never grows past the limit plus one byte, so a full buffer of that size
            // proves the file is over the limit.
            if (text.size() > FarmTopology::kMaxFileSize) {
                Invalid(path, tooLarge);
            }
            text.resize(std::min<std::size_t>(2 * text.size(), FarmTopology::kMaxFileSize + 1));
        }
        const ssize_t got = ::read(fd.Get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Invalid(path, std::string("cannot be read (") + std::strerror(errno) + ")");
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    return text;
}

// The deepest nesting of arrays and objects in a JSON text, counted no
// further than one past the limit. Brackets inside strings do not count;
// what is no JSON at all is left to the parser.
std::size_t NestingDepth(std::string_view text, std::size_t limit) {
    // For [{"a":[1]}] the depth goes 1, 2, 3 and back to 0, and the result is 3.
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (depth > limit) {
                break;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The check for a depth above 0 keeps a stray closing bracket from wrapping the
            // unsigned count.
            --depth;
        }
    }
    return deepest;
}

// Accepts 0 to 2147483647. A fraction, a quoted number or even 80.0 is refused, as the JSON
// library does not hold it as an integer. The type is tested before the value is read, because get
// would throw its own exception on a text.
std::int32_t IntegerField(const nlohmann::json& server, const char* name, std::string_view origin) {
    auto it = server.find(name);
    if (it == server.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > INT32_MAX) {
        Invalid(origin, std::string("a virtual server needs a whole number \"") + name + "\"");
    }
    return static_cast<std::int32_t>(it->get<std::int64_t>());
}

}  // namespace

std::string LocalComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is kept out of the call and stays zero, so the name is terminated even if it
    // was cut.
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "localhost";
    }
    return name;
}

FarmTopology FarmTopology::FromFile(const std::string& path) {
    const std::string text = ReadFarmFile(path);
    // The parser and what copies its result recurse once per level: a file
    // nested without end would overflow the stack.
    if (NestingDepth(text, kMaxDepth) > kMaxDepth) {
        Invalid(path, "is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    // With exceptions turned off, bad syntax yields a discarded value, which becomes a FarmError
    // below.
    nlohmann::json farm = nlohmann::json::parse(text, nullptr, false);
    if (farm.is_discarded()) {
        Invalid(path, "is not valid JSON");
    }
    return FromJson(farm, path);
}

// The three top-level keys may each be absent, but one that is present must have the right type;
// null counts as present and is refused. Unlike those, the four fields of a virtual server are
// required.
FarmTopology FarmTopology::FromJson(const nlohmann::json& farm, std::string_view origin) {
    if (!farm.is_object()) {
        Invalid(origin, "is not a JSON object");
    }
    FarmTopology topology;
    if (auto it = farm.find("computerName"); it != farm.end()) {
        if (!it->is_string()) {
            Invalid(origin, "\"computerName\" is not a text");
        }
        topology.computerName_ = it->get<std::string>();
    } else {
        topology.computerName_ = LocalComputerName();
    }
    if (auto it = farm.find("virtualServers"); it != farm.end()) {
        if (!it->is_array()) {
            Invalid(origin, "\"virtualServers\" is not a list");
        }
        for (const nlohmann::json& server : *it) {
            if (!server.is_object()) {
                Invalid(origin, "a virtual server is not an object");
            }
            Server s;
            auto host = server.find("hostName");
            if (host == server.end() || !host->is_string()) {
                Invalid(origin, "a virtual server needs a text \"hostName\"");
            }
            s.info.HostName = host->get<std::string>();
            s.info.Port = IntegerField(server, "port", origin);
            s.info.IISInstanceId = IntegerField(server, "iisInstanceId", origin);
            auto urls = server.find("urls");
            if (urls == server.end() || !urls->is_array()) {
                Invalid(origin, "a virtual server needs a list \"urls\"");
            }
            for (const nlohmann::json& url : *urls) {
                // Stays empty for an entry that is not a text, so that case and an unparsable
                // address share one error.
                std::optional<SiteAddress> parsed;
                if (url.is_string()) {
                    parsed = ParseSiteAddress(url.get<std::string>());
                }
                if (!parsed) {
                    Invalid(origin,
                            "a virtual server url is not an absolute address: " + url.dump());
                }
                s.urls.push_back(std::move(*parsed));
            }
            topology.servers_.push_back(std::move(s));
        }
    }
    if (auto it = farm.find("metabase"); it != farm.end()) {
        if (!it->is_object()) {
            Invalid(origin, "\"metabase\" is not an object");
        }
        // Copied, so the topology does not depend on the caller's JSON. What the object holds is
        // not checked here.
        topology.metabase_ = *it;
    }
    return topology;
}

FarmTopology FarmTopology::ForAddress(const SiteAddress& address) {
    FarmTopology topology;
    topology.computerName_ = LocalComputerName();
    Server s;
    s.info.HostName = address.Host;
    s.info.Port = address.Port;
    // Has to match the "1" key written to the metabase below. For host portal and port 80 the
    // site's one binding is ":80:portal".
    s.info.IISInstanceId = 1;
    s.urls.push_back(address);
    topology.servers_.push_back(std::move(s));
    topology.metabase_["1"]["ServerBindings"] =
        nlohmann::json::array({":" + std::to_string(address.Port) + ":" + address.Host});
    return topology;
}

// Servers are tried in file order and the first match wins, so an address listed twice belongs to
// the earlier server. The comparison is exact, and a server with an empty urls list is never
// found.
std::optional<SPVirtualServer> FarmTopology::OpenVirtualServer(const SiteAddress& address) const {
    for (const Server& server : servers_) {
        for (const SiteAddress& url : server.urls) {
            if (url.Scheme == address.Scheme && url.Host == address.Host &&
                url.Port == address.Port) {
                return server.info;
            }
        }
    }
    return std::nullopt;
}

const nlohmann::json* FarmTopology::GetObject(std::string_view adsPath) const {
    // A path that ends at the prefix names no site and is refused.
    if (adsPath.size() <= kSitePathPrefix.size() ||
        AsciiLower(adsPath.substr(0, kSitePathPrefix.size())) != kSitePathPrefix) {
        return nullptr;
    }
    auto it = metabase_.find(std::string(adsPath.substr(kSitePathPrefix.size())));
    // The pointer leads into this topology's own metabase and is good only while the topology
    // lives.
    return it == metabase_.end() ? nullptr : &*it;
}

}  // namespace DUVEzo::platform
