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
