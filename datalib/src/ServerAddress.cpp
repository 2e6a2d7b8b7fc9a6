/*
 * Decides whether a database path names a PostgreSQL server or a file, and makes text fit to show
 * for it. A path with a server scheme, or one holding "=", goes through libpq's own parser;
 * nothing here connects. The parsed options are then written back as a label, in URI or keyword
 * form to match the input, with the value of the password keyword replaced by a mask. An address
 * libpq cannot read still counts as a server when its scheme or first keyword says so, and then
 * carries libpq's reason. The functions share no state.
 */
#include <libpq-fe.h>

#include <Zorvat/Application/Data.h>

#include <cctype>
#include <memory>

namespace Zorvat::Application::Data {
namespace {

constexpr std::string_view kMask = "***";

struct FreeOptions {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, FreeOptions>;

// Only the text is lowered, so the prefix must be given in lower case or it never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The length of "postgresql://" or "postgres://" at the start, else 0.
std::size_t SchemeLength(std::string_view path) {
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (StartsWithNoCase(path, scheme)) {
            return scheme.size();
        }
    }
    return 0;
}

// Whether the first word, before "=", is one of libpq's keywords: a
// "host=/run/pg dbname" that libpq cannot read is still meant for a server.
bool StartsWithKeyword(std::string_view path) {
    const std::size_t start = path.find_first_not_of(" \t\n");
    const std::size_t equals = path.find('=');
    if (start == std::string_view::npos || equals == std::string_view::npos || equals < start) {
        return false;
    }
    std::string word(path.substr(start, equals - start));
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) {
        word.pop_back();
    }
    // Parsing an empty string yields libpq's whole option table with no values set, so the
    // keywords known here are those of the libpq in use. The comparison is case-sensitive: "Host"
    // is not taken for "host".
    char* error = nullptr;
    const Options all(PQconninfoParse("", &error));
    PQfreemem(error);
    for (const PQconninfoOption* o = all.get(); o && o->keyword; ++o) {
        if (word == o->keyword) {
            return true;
        }
    }
    return false;
}

// libpq's reason with the parts of the address it quotes left out: they may
// be a password's.
std::string Unquoted(std::string_view reason) {
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < reason.size(); ++i) {
        const char c = reason[i];
        if (c == '"') {
            // The literal "=" is libpq's own wording, not a piece of the address, so it stays. The
            // message: missing "=" after "dbname" in connection info string, becomes: missing "="
            // after "..." in connection info string.
            if (!quoted && reason.substr(i, 3) == "\"=\"") {
                out += "\"=\"";
                i += 2;
                continue;
            }
            quoted = !quoted;
            out += quoted ? "\"..." : "\"";
        } else if (!quoted && c != '\n') {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Letters, digits, "-._~" and the characters of alsoPlain stay as they are; any other byte becomes
// % and two hex digits, so a space gives %20. The cast to unsigned keeps bytes above 127 from
// indexing kHex with a negative number.
std::string PercentEncoded(std::string_view text, std::string_view alsoPlain) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::string_view("-._~").find(c) != std::string_view::npos ||
            alsoPlain.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// Empty parts are kept, so positions in a host list and a port list still match: "a,,b" gives
// three parts, and an empty text gives one empty part. The parts are views into the text, which
// must outlive them.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string_view::npos) {
            return parts;
        }
        from = comma + 1;
    }
}

// Every keyword libpq read, in libpq's own order.
std::vector<std::pair<std::string, std::string>> GivenValues(const PQconninfoOption* options) {
    std::vector<std::pair<std::string, std::string>> given;
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
        // A null value means the address did not give the keyword; an empty one was given and is
        // kept.
        if (o->val) {
            given.emplace_back(o->keyword, o->val);
        }
    }
    return given;
}

std::string KeywordLabel(const PQconninfoOption* options) {
    std::string label;
    for (const auto& [key, value] : GivenValues(options)) {
        if (!label.empty()) {
            label += ' ';
        }
        label += key + '=';
        if (key == "password") {
            // The mask stands even for an empty password, so the label does not tell its length.
            label += kMask;
        } else if (!value.empty() && value.find_first_of(" \t\n'\\") == std::string::npos) {
            // A value with blanks, quotes or backslashes, or an empty one, is quoted as libpq's
            // keyword form requires: my db becomes 'my db', and it's becomes 'it\'s'.
            label += value;
        } else {
            label += '\'';
            for (const char c : value) {
                if (c == '\'' || c == '\\') {
                    label += '\\';
                }
                label += c;
            }
            label += '\'';
        }
    }
    return label;
}

std::string UriLabel(std::string_view scheme, const PQconninfoOption* options) {
    auto given = GivenValues(options);
    // Removes the keyword from the list as it hands out its value. What is left once the named
    // parts are taken becomes the parameters after "?", so a part that was not taken would show up
    // there, the password in clear.
    auto take = [&](std::string_view key) -> std::optional<std::string> {
        for (auto it = given.begin(); it != given.end(); ++it) {
            if (it->first == key) {
                std::string value = std::move(it->second);
                given.erase(it);
                return value;
            }
        }
        return std::nullopt;
    };
    std::string label(scheme);
    const std::optional<std::string> user = take("user");
    const bool password = take("password").has_value();
    if (user || password) {
        label += PercentEncoded(user.value_or(""), "!$&'()*+,;=");
        label += password ? ":" + std::string(kMask) + "@" : "@";
    }
    // Hosts and ports go in the authority where it can say them; a socket
    // folder or an uneven list stays a parameter.
    const std::optional<std::string> host = take("host");
    const std::optional<std::string> port = take("port");
    std::string authority;
    bool inAuthority = true;
    if (host) {
        const auto hosts = Split(*host);
        const auto ports = port ? Split(*port) : std::vector<std::string_view>{};
        // With hosts a,b and the single port 5432, libpq uses the port for both, but a,b:5432
        // would give it to b alone; so the label ends in ?host=a,b&port=5432 instead. The equal
        // sizes also make ports[i] below valid for each host.
        inAuthority =
            host->find('/') == std::string::npos && (ports.empty() || ports.size() == hosts.size());
        for (std::size_t i = 0; inAuthority && i < hosts.size(); ++i) {
            authority += i > 0 ? "," : "";
            // A host with a colon is an IPv6 address and needs brackets to keep its colons apart
            // from the port's: ::1 with port 5432 gives [::1]:5432.
            authority += hosts[i].find(':') != std::string_view::npos
                             ? "[" + std::string(hosts[i]) + "]"
                             : PercentEncoded(hosts[i], "!$&'()*+;=");
            if (!ports.empty() && !ports[i].empty()) {
                authority += ":" + PercentEncoded(ports[i], "");
            }
        }
    } else if (port) {
        authority = ":" + PercentEncoded(*port, ",");
    }
    std::vector<std::pair<std::string, std::string>> query;
    if (inAuthority) {
        label += authority;
    } else {
        // inAuthority turns false only where a host was given, so host holds a value here.
        query.emplace_back("host", *host);
        if (port) {
            query.emplace_back("port", *port);
        }
    }
    if (const std::optional<std::string> dbname = take("dbname")) {
        // "/" is not among the plain characters, so a slash within the database name shows as %2F.
        label += "/" + PercentEncoded(*dbname, "!$&'()*+,;=:@");
    }
    query.insert(query.end(), given.begin(), given.end());
    for (std::size_t i = 0; i < query.size(); ++i) {
        label += i == 0 ? "?" : "&";
        // "&", "=", "#" and "%" within a value are encoded, so they cannot be read as the end of a
        // parameter or the start of an escape.
        label += query[i].first + "=" + PercentEncoded(query[i].second, "/:@!$'()*+,;");
    }
    return label;
}

}  // namespace

// Returns nullopt for a path to be taken as a file: one with neither a scheme nor "=", or one with
// "=" that libpq cannot read and whose first word is no keyword, such as a=b.db.
std::optional<ServerAddress> ParseServerAddress(std::string_view path) {
    const std::size_t schemeLength = SchemeLength(path);
    std::string connect(path);
    if (schemeLength > 0) {
        // libpq knows its schemes only in lower case; an address's scheme
        // has no case.
        for (std::size_t i = 0; i < schemeLength; ++i) {
            connect[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(connect[i])));
        }
    } else if (path.find('=') == std::string_view::npos) {
        return std::nullopt;
    }
    char* error = nullptr;
    const Options options(PQconninfoParse(connect.c_str(), &error));
    // libpq reports running out of memory by giving neither options nor a message. After a
    // successful parse the message is null too, but then the reason is not used. It is copied
    // before the message is freed.
    const std::string reason = error ? Unquoted(error) : std::string("out of memory");
    PQfreemem(error);
    if (schemeLength == 0 && !options && !StartsWithKeyword(path)) {
        return std::nullopt;  // a file name that holds "="
    }
    ServerAddress address;
    address.connect = std::move(connect);
    if (!options) {
        address.problem = reason;
        // Nothing of it can be shown safely but its form.
        address.label = schemeLength > 0 ? std::string(path.substr(0, schemeLength)) + "..."
                                         : std::string("(a PostgreSQL address)");
    } else if (schemeLength > 0) {
        // The scheme comes from the path, not from the lowered copy, so the label keeps the
        // spelling the caller used.
        address.label = UriLabel(path.substr(0, schemeLength), options.get());
    } else {
        address.label = KeywordLabel(options.get());
    }
    return address;
}

// A path that is no server address comes back unchanged.
std::string DatabaseLabel(std::string_view databasePath) {
    const std::optional<ServerAddress> address = ParseServerAddress(databasePath);
    return address ? address->label : std::string(databasePath);
}

}  // namespace Zorvat::Application::Data
