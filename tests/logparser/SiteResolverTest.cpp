/*
 * Checks the way from a site's address to the lower-cased addresses under which its server's
 * bindings reach it. OpenFarm makes a topology from a JSON farm file, or from the address itself
 * when the path is empty, and ResolveSite looks the address up in it for a host key and a list of
 * bindings. BindingHost turns one binding into host text, MapSiteUrl puts that text in place of
 * the host key, and BindingAddresses joins these steps for a whole list. Trouble with the farm
 * file is expected as FarmError, trouble with an address or a binding as SiteError.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "LogFixture.h"
#include "SiteResolver.h"

using namespace DUVEzo;

namespace {

// A binding is address, port and host, parted by its first and last colon. The host wins if there
// is one, then the address, then the computer name; the port follows unless its text is exactly
// 80, so 080 and even an empty port are kept with their colon.
TEST(BindingHostTest, HostTextOfEachBinding) {
    struct Case {
        const char* binding;
        const char* host;
    };
    for (Case c : {
             Case{":80:", "SRV01"},
             Case{"10.0.0.5:80:", "10.0.0.5"},
             Case{":81:intranet", "intranet:81"},
             Case{"10.0.0.5:443:portal", "portal:443"},
             Case{":443:", "SRV01:443"},
             Case{"10.0.0.5:8080:Portal.Example.com", "Portal.Example.com:8080"},
             Case{"*:80:*", "*"},
             Case{"::", "SRV01:"},
             Case{"1.2.3.4::", "1.2.3.4:"},
             Case{":80:a:b", "b:80:a"},  // first and last colon decide
             Case{":080:portal", "portal:080"},
         }) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(BindingHost(c.binding, "SRV01"), c.host);
    }
    // Each of these has fewer than two colons, so it cannot be split into three parts.
    for (const char* bad : {"", ":80", "portal", "80:", "10.0.0.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(BindingHost(bad, "SRV01"), SiteError);
    }
}

// The key is matched without regard to case and replaced wherever it occurs, in the path as well
// as in the host. The rest of the address comes out in lower case with a slash at its end, while
// the host text keeps its own case.
TEST(MapSiteUrlTest, ReplacesTheHostKeyWithTheHostText) {
    struct Case {
        const char* site;
        const char* hostKey;
        const char* host;
        const char* mapped;
    };
    for (Case c : {
             Case{"http://Portal/sites/a/", "portal", "SRV01", "http://SRV01/sites/a/"},
             Case{"http://portal/sites/portal/", "portal", "srv", "http://srv/sites/srv/"},
             Case{"http://portal/sites/a", "portal", "x", "http://x/sites/a/"},
             Case{"HTTP://PORTAL:81/", "Portal:81", "intranet:81", "http://intranet:81/"},
             Case{"http://other/", "portal", "SRV01", "http://other/"},
             Case{"http://portalportal/", "portal", "P", "http://PP/"},
         }) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(MapSiteUrl(c.site, c.hostKey, c.host, LowerCaser("en_US")), c.mapped);
    }
    // An empty key would match at every position, so it is refused.
    EXPECT_THROW(MapSiteUrl("http://portal/", "", "x", LowerCaser("en_US")), SiteError);
}

class ResolveSiteTest : public testing::Test {
  protected:
    // Each call overwrites the same farm.json, so a test can go through many texts with one
    // folder.
    platform::FarmTopology Farm(const std::string& json) {
        std::string path = dir_.File("farm.json");
        logtest::WriteFile(path, json);
        return OpenFarm(path, "http://ignored");
    }
    logtest::TempDir dir_;
};

TEST_F(ResolveSiteTest, ReadsTheFarmFile) {
    // A server finds its bindings through iisInstanceId, which is the metabase key written as a
    // number: 3 leads to "3". Server 9 has no such key. In the list of server 1 the number, the
    // null and the nested list are skipped, and the texts around them keep their order.
    platform::FarmTopology farm = Farm(R"({
      "computerName": "SRV01",
      "virtualServers": [
        {"urls": ["http://portal"], "hostName": "portal", "port": 80, "iisInstanceId": 1},
        {"urls": ["https://secure"], "hostName": "Secure", "port": 443, "iisInstanceId": 2},
        {"urls": ["http://portal:81", "http://team:81"], "hostName": "team", "port": 81,
         "iisInstanceId": 3},
        {"urls": ["http://lost"], "hostName": "lost", "port": 80, "iisInstanceId": 9},
        {"urls": ["http://flat"], "hostName": "flat", "port": 80, "iisInstanceId": 4}],
      "metabase": {
        "1": {"ServerBindings": [":80:", 7, "10.0.0.5:80:", null, [":80:x"], ":81:intranet"]},
        "2": {"ServerBindings": ["10.0.0.5:443:secure"]},
        "3": {"ServerBindings": [":81:team"]},
        "4": {"ServerBindings": ":80:flat"}}})");
    EXPECT_EQ(farm.ComputerName(), "SRV01");
    struct Case {
        const char* url;
        const char* hostKey;
        std::vector<std::string> bindings;
    };
    for (const Case& c : {
             Case{"http://portal/sites/a", "portal", {":80:", "10.0.0.5:80:", ":81:intranet"}},
             Case{"HTTP://PORTAL:80/", "portal", {":80:", "10.0.0.5:80:", ":81:intranet"}},
             Case{"https://SECURE/x/", "Secure", {"10.0.0.5:443:secure"}},
             Case{"http://Portal:81/sites/b", "team:81", {":81:team"}},
             Case{"http://lost/", "lost", {}},  // no metabase key: no bindings
             Case{"http://flat/", "flat", {}},  // ServerBindings not a list
         }) {
        SCOPED_TRACE(c.url);
        VirtualServerInfo info = ResolveSite(c.url, farm);
        EXPECT_EQ(info.HostKey, c.hostKey);
        EXPECT_EQ(info.Bindings, c.bindings);
    }
    for (const char* unanswered :
         {"http://nobody/", "https://portal/", "http://portal:8080/", "portal/sites/a", "http:///",
          "ftp://portal/", "http://portal:99999/", ""}) {
        SCOPED_TRACE(unanswered);
        EXPECT_THROW(ResolveSite(unanswered, farm), SiteError);
    }
}

TEST_F(ResolveSiteTest, BadFarmFileIsAFailure) {
    // Unlike a ServerBindings of the wrong type, which just gives no bindings, a wrong type or a
    // missing field here fails the whole file, and does so in OpenFarm before any address is
    // looked up.
    for (const char* bad :
         {"not json", "[]", R"({"virtualServers": [{"urls": ["x"]}]})",
          R"({"virtualServers": [{"urls": [], "hostName": 1}]})", R"({"computerName": 5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Farm(bad), platform::FarmError);
    }
    EXPECT_THROW(OpenFarm(dir_.File("missing.json"), "http://portal/"), platform::FarmError);
}

// Nesting and size are limited before the file is parsed: the parser
// recurses once per level, and a file nested without end overflowed the stack.
TEST_F(ResolveSiteTest, FarmFileIsLimitedBeforeItIsParsed) {
    // A topology whose metabase entry holds one more value, nested 3 levels down.
    const std::string head = R"({"virtualServers": [{"urls": ["http://portal"],
        "hostName": "portal", "port": 80, "iisInstanceId": 1}],
        "metabase": {"1": {"ServerBindings": [":80:"], "Extra": )";
    // Closes the three levels that head leaves open: the metabase entry, the metabase and the
    // root.
    const std::string tail = "}}}";
    auto arrays = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // Well-formed like the arrays, so that depth is the only ground for refusing it.
    std::string objects;
    for (int i = 0; i < 100'000; ++i) {
        objects += R"({"a":)";
    }
    objects += "0" + std::string(100'000, '}');
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // With the limit of 64, 61 arrays inside the 3 outer levels just fit and 62 make 65. The last
    // case has over 100 brackets within one text, after an escaped quote: they must not count, and
    // the escaped quote must not be taken for the end of the text.
    const std::vector<Case> cases = {
        {"arrays at the limit", head + arrays(platform::FarmTopology::kMaxDepth - 3) + tail, true},
        {"arrays one past it", head + arrays(platform::FarmTopology::kMaxDepth - 2) + tail, false},
        {"100,000 arrays deep", head + arrays(100'000) + tail, false},
        {"100,000 objects deep", head + objects + tail, false},
        {"brackets inside a text", head + R"("\"[[[[{{{{\\)" + std::string(100, '[') + "\"" + tail,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parses) {
            // Getting the binding back shows that the deep neighbour value did not disturb the
            // rest of the entry.
            EXPECT_EQ(ResolveSite("http://portal/", Farm(c.text)).Bindings,
                      std::vector<std::string>{":80:"});
        } else {
            // Caught by hand because the message matters: a syntax error is a FarmError too and
            // would satisfy EXPECT_THROW.
            try {
                Farm(c.text);
                ADD_FAILURE() << "parsed";
            } catch (const platform::FarmError& e) {
                EXPECT_NE(std::string(e.what()).find("is nested deeper than 64 levels"),
                          std::string::npos)
                    << e.what();
            }
        }
    }

    // One byte over the size limit is refused before a byte is read.
    const std::string large = dir_.File("large.json");
    logtest::WriteFile(large, "{}");
    // truncate lengthens the file with NUL bytes, so its size is reached without writing them.
    ASSERT_EQ(::truncate(large.c_str(), platform::FarmTopology::kMaxFileSize + 1), 0);
    EXPECT_THROW(OpenFarm(large, "http://portal/"), platform::FarmError);
    // Takes off the one byte too many; what is left is the empty object followed by NULs, which
    // must still be accepted.
    ASSERT_EQ(::truncate(large.c_str(), platform::FarmTopology::kMaxFileSize), 0);
    EXPECT_NO_THROW(OpenFarm(large, "http://portal/"));  // at the limit: read and parsed
}

// The server made up from the address has the host in lower case and a single binding with port
// and host. BindingHost turns :8080:portal back into portal:8080, the host key itself, so mapping
// such a site leads to its own address.
TEST_F(ResolveSiteTest, WithoutFarmFileTheAddressIsItsOwnServer) {
    platform::FarmTopology farm = OpenFarm("", "http://Portal:8080/sites/x");
    VirtualServerInfo info = ResolveSite("http://Portal:8080/sites/x", farm);
    EXPECT_EQ(info.HostKey, "portal:8080");
    EXPECT_EQ(info.Bindings, std::vector<std::string>{":8080:portal"});
    EXPECT_EQ(farm.ComputerName(), platform::LocalComputerName());

    // The scheme's default port is left out of the host key but written out in the binding.
    info = ResolveSite("https://portal/", OpenFarm("", "https://portal/"));
    EXPECT_EQ(info.HostKey, "portal");
    EXPECT_EQ(info.Bindings, std::vector<std::string>{":443:portal"});
    // With no file to ask, an address that cannot be taken apart already fails here, before
    // ResolveSite.
    EXPECT_THROW(OpenFarm("", "not a url"), SiteError);
}

// Addresses are asked for by index in any order. The broken binding counts like the others, throws
// each time it is asked for, and leaves its neighbours usable before and after.
TEST(BindingAddressesTest, BadBindingFailsOnlyWhenReachedAndEveryTime) {
    VirtualServerInfo site{"portal", {":80:", "broken", ":81:Team"}};
    LowerCaser lower("en_US");
    BindingAddresses addresses(site, "http://Portal/sites/a/", "SRV01", lower);
    ASSERT_EQ(addresses.Count(), 3u);
    // Binding :80: has no host and no address, so the computer name SRV01 replaces portal, and the
    // result is then lower-cased.
    EXPECT_EQ(addresses.LowerMapped(0), "http://srv01/sites/a/");
    EXPECT_EQ(addresses.LowerMapped(2), "http://team:81/sites/a/");
    EXPECT_THROW(addresses.LowerMapped(1), SiteError);
    EXPECT_THROW(addresses.LowerMapped(1), SiteError);
    EXPECT_EQ(addresses.LowerMapped(0), "http://srv01/sites/a/");
}

}  // namespace
