#include <gtest/gtest.h>

#include <ImportOptions.h>

#include <string>
#include <vector>

#include "ToolRunner.h"

using KolveImport::ParseOptions;

// --help and --version stand alone: anything beside them is a usage error,
// wherever it is on the line.
TEST(ImportOptions, HelpAndVersionStandAlone) {
    EXPECT_TRUE(ParseOptions({"--help"}).options->help);
    EXPECT_TRUE(ParseOptions({"-h"}).options->help);
    EXPECT_TRUE(ParseOptions({"--version"}).options->version);
    const std::vector<std::vector<std::string>> bad = {
        {"--version", "extra"},  {"extra", "--version"}, {"--help", "--db", "x.db"},
        {"--version", "--help"}, {"--quiet", "-h"},
    };
    for (const auto& line : bad) {
        const auto parsed = ParseOptions(line);
        EXPECT_FALSE(parsed.options) << line[0];
        EXPECT_NE(parsed.error.find("takes no other argument"), std::string::npos) << parsed.error;
    }
    const import_tools_test::ToolResult r =
        import_tools_test::RunTool("kolve-import", {"--version", "extra"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

// A message quotes a couple of hundred characters of a value, not the value.
TEST(ImportOptions, MessagesQuoteLittleOfAnInput) {
    const std::string huge(1'000'000, '7');
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"--type", huge + "x"}, std::vector<std::string>{"--" + huge},
          std::vector<std::string>{"--jobs", "é" + huge}}) {
        const std::string error = ParseOptions(line).error;
        EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
        EXPECT_NE(error.find("bytes)"), std::string::npos) << error.substr(0, 300);
    }
}

// How long a locked database is waited for, and whether a log being
// imported is waited for at all.
TEST(ImportOptions, BusyTimeoutAndNoWait) {
    const std::vector<std::string> base = {"--report", "R",     "--db",   "x.db",   "--date",
                                           "d",        "--web", "w",      "--list", "l",
                                           "--folder", "f",     "--type", "3",      "a.log"};
    auto with = [&](const std::vector<std::string>& more) {
        std::vector<std::string> line = base;
        line.insert(line.end(), more.begin(), more.end());
        return ParseOptions(line);
    };
    ASSERT_TRUE(with({}).options);
    EXPECT_EQ(with({}).options->busyTimeout, 30u);
    EXPECT_FALSE(with({}).options->noWait);
    const auto set = with({"--busy-timeout", "0", "--no-wait"});
    ASSERT_TRUE(set.options) << set.error;
    EXPECT_EQ(set.options->busyTimeout, 0u);
    EXPECT_TRUE(set.options->noWait);
    for (const char* bad : {"x", "-1", "", "1.5"}) {
        const auto parsed = with({"--busy-timeout", bad});
        EXPECT_FALSE(parsed.options) << bad;
        EXPECT_NE(parsed.error.find("--busy-timeout"), std::string::npos) << parsed.error;
    }
}
