// What kolve-import says: where a bad entry starts, names that hold tabs or
// line breaks in the several-logs output, no internal lines, and no huge
// echoes of an input.
#include <gtest/gtest.h>

#include <UsageLogGenerator.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"

using namespace import_tools_test;
namespace Gen = UsageLogGen;

namespace {

// Builds a complete command line for one import. The logs are appended untouched at the end, so a
// caller can pass bare names or {"--log", name}. "--init-db" is in every result, which is what
// lets two tests below find and erase it.
std::vector<std::string> Import(const std::string& db, const std::string& farm,
                                std::vector<std::string> logs) {
    std::vector<std::string> args = {
        "--report", "List Visits", "--db",     db,
        "--date",   "2027-01-01",  "--web",    std::string(Gen::RootWebUrl),
        "--list",   "Tasks",       "--folder", "Lists/Tasks",
        "--type",   "1",           "--init-db"};
    // An empty farm leaves the option out altogether instead of passing an empty value.
    if (!farm.empty()) {
        args.insert(args.end(), {"--farm", farm});
    }
    args.insert(args.end(), logs.begin(), logs.end());
    return args;
}

// Splits at line feeds. A final line feed adds no empty line, and a last line without one still
// counts, so "a\nb" and "a\nb\n" both give two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Gets the expected offset without parsing the log: a good and a bad log with the same entry count
// and seed are compared, and the first byte that differs gives the place of the bad entry.
TEST(ImportMessages, ABadEntryIsNamedByItsByteOffset) {
    const TempFolder dir;
    const std::string farm = dir / "farm.json";
    Gen::WriteFarmFile(farm);
    // Index 0 puts the bad entry at byte 0 of the log, index 13 puts it behind thirteen good ones.
    for (const std::uint64_t index : {0u, 13u}) {
        SCOPED_TRACE(index);
        const std::string good = dir / "good.log";
        const std::string bad = dir / "bad.log";
        Gen::Generator({20, 1, {}}).WriteFile(good);
        Gen::Generator({20, 1, {{Gen::Defect::BadCarriageReturn, index}}}).WriteFile(bad);
        // The bad entry's CR is its 37th byte, the first that differs.
        const std::string a = ReadFile(good);
        const std::string b = ReadFile(bad);
        std::size_t differs = 0;
        while (differs < a.size() && a[differs] == b[differs]) {
            ++differs;
        }
        // The subtraction below is unsigned and would wrap for anything under 36. With index 0 the
        // first difference is at 36, which gives offset 0.
        ASSERT_GE(differs, 36u);
        const std::string offset = std::to_string(differs - 36);

        // The offset is part of the database name, so each index starts with a database of its own
        // and no earlier import plays a part.
        const ToolResult r =
            RunTool("kolve-import", Import(dir / ("r" + offset + ".db"), farm, {"--log", bad}));
        EXPECT_EQ(r.out, "-11\n");
        EXPECT_NE(r.err.find("(the entry at byte " + offset + ")"), std::string::npos) << r.err;
    }
}

TEST(ImportMessages, SeveralLogsOutputEscapesTheirNames) {
    const TempFolder dir;
    const std::string farm = dir / "farm.json";
    Gen::WriteFarmFile(farm);
    // Each pair is the name on disk and the form expected in the output. Tab and line feed get
    // their short escapes, the backslash is doubled so that it can't be mistaken for the start of
    // an escape, and the bell comes out as three octal digits.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"tab\there.log", "tab\\there.log"},
        {"line\nbreak.log", "line\\nbreak.log"},
        {"back\\slash.log", "back\\\\slash.log"},
        {"bell\a.log", "bell\\007.log"},
        {"plain.log", "plain.log"},
    };
    std::vector<std::string> logs;
    for (const auto& [name, shown] : names) {
        Gen::Generator({5, 1, {}}).WriteFile(dir / name);
        logs.push_back(dir / name);
    }
    const ToolResult r = RunTool("kolve-import", Import(dir / "r.db", farm, logs));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // A line break printed raw would split one record in two and give six lines for five logs.
    ASSERT_EQ(lines.size(), names.size()) << r.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name is everything up to the first tab, so a raw tab in "tab\there.log" would cut it
        // short here.
        EXPECT_EQ(lines[i].substr(0, lines[i].find('\t')), dir / names[i].second);
        EXPECT_EQ(lines[i].substr(lines[i].find('\t'), 3), "\t1\t") << lines[i];
    }
}

// A farm file that cannot be read: one line that says so, no internal line
// before it; a huge --web is not echoed whole.
TEST(ImportMessages, OnlyLinesForTheUser) {
    const TempFolder dir;
    const std::string log = dir / "day.log";
    Gen::Generator({5, 1, {}}).WriteFile(log);
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the tool runs.
    std::ofstream(dir / "bad.json") << "{not json";
    ToolResult r = RunTool("kolve-import", Import(dir / "r.db", dir / "bad.json", {log}));
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(r.err.find("In exception handler"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Farm topology " + (dir / "bad.json") + ": is not valid JSON"),
              std::string::npos)
        << r.err;

    // The empty farm name leaves out --farm, so this run meets the huge address without a farm
    // file to look it up in.
    std::vector<std::string> args = Import(dir / "r.db", "", {log});
    const std::string huge = "http://" + std::string(100'000, 'w');
    // Stopping one short of the end keeps args[i + 1] inside the vector.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--web") {
            args[i + 1] = huge;
        }
    }
    r = RunTool("kolve-import", args);
    for (const std::string& line : Lines(r.err)) {
        EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
    }
    // With a good farm file the address is looked up among the virtual servers, which reaches a
    // different message that also quotes it.
    args.insert(args.end(), {"--farm", dir / "farm.json"});
    Gen::WriteFarmFile(dir / "farm.json");
    r = RunTool("kolve-import", args);
    // On failure only the size is printed, so a message that did echo the address doesn't flood
    // the test log.
    EXPECT_NE(r.err.find("No virtual server answers to"), std::string::npos) << r.err.size();
    for (const std::string& line : Lines(r.err)) {
        EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
    }
}

// Long names of a database, a farm file or a log are cut in every line too.
TEST(ImportMessages, LongNamesAreNotEchoedWhole) {
    const TempFolder dir;
    const std::string log = dir / (std::string(240, 'l') + ".log");
    Gen::Generator({5, 1, {}}).WriteFile(log);
    std::string deep = dir.Path();
    // Twelve parts of 241 characters add 2892 to the path. None of these folders is created, so
    // each run below has a path that can't be opened.
    for (int i = 0; i < 12; ++i) {
        deep += "/" + std::string(240, 'd');
    }
    const std::vector<std::vector<std::string>> runs = {
        Import(deep + "/r.db", "", {log}),
        Import(dir / "r.db", deep + "/farm.json", {log}),
    };
    for (const auto& args : runs) {
        const ToolResult r = RunTool("kolve-import", args);
        // Without this, an empty standard error would pass the loop below with nothing checked.
        EXPECT_FALSE(r.err.empty());
        for (const std::string& line : Lines(r.err)) {
            // A line holding the deep path whole would have at least 2892 characters and fail.
            EXPECT_LT(line.size(), 800u) << line.substr(0, 400);
        }
    }
}

TEST(ImportMessages, AnUnopenableDatabaseSaysWhy) {
    const TempFolder dir;
    const std::string log = dir / "day.log";
    Gen::Generator({5, 1, {}}).WriteFile(log);
    std::vector<std::string> args = Import(dir / "no-folder/r.db", "", {log});
    // Without the option the tool must not create anything, and its message can suggest it. The
    // erase is valid because Import puts "--init-db" in every command line.
    args.erase(std::find(args.begin(), args.end(), "--init-db"));
    const ToolResult r = RunTool("kolve-import", args);
    EXPECT_EQ(r.out, "-14\n");
    EXPECT_NE(r.err.find("unable to open database file (No such file or directory)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--init-db creates it"), std::string::npos) << r.err;
}

// A result other than 1 is said once: its explanation holds the rows too,
// so no summary line repeats it.
TEST(ImportMessages, AFailedLogIsSaidOnce) {
    const TempFolder dir;
    const std::string farm = dir / "farm.json";
    Gen::WriteFarmFile(farm);
    const std::string good = dir / "day.log";
    Gen::Generator({20, 1, {}}).WriteFile(good);
    const std::string bad = dir / "bad.log";
    Gen::Generator({20, 1, {{Gen::Defect::BadCarriageReturn, 5}}}).WriteFile(bad);
    std::ofstream(dir / "bad.json") << "{not json";
    // A sound database that lacks the report's table: opening it works, storing into it can't.
    ASSERT_EQ(RunSqliteScript(dir / "other.db", "CREATE TABLE t (a)"), "");

    std::vector<std::string> noTable = Import(dir / "other.db", farm, {good});
    noTable.erase(std::find(noTable.begin(), noTable.end(), "--init-db"));
    const struct {
        std::string result;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"-14", noTable, "; 0 rows added before the failure are stored"},
        {"0", Import(dir / "a.db", dir / "bad.json", {good}),
         "; 0 rows added before the failure are stored"},
        {"-11", Import(dir / "b.db", farm, {bad}), " rows added before the failure are stored"},
        {"-1", Import(dir / "c.db", farm, {dir / "none.log"}), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const ToolResult r = RunTool("kolve-import", c.args);
        EXPECT_EQ(r.out, c.result + "\n") << r.err;
        std::vector<std::string> said;
        for (const std::string& line : Lines(r.err)) {
            // This matches a prefix: ": result -1" also begins ": result -11". The exact code is
            // held by the check of standard output above.
            if (line.find(": result " + c.result) != std::string::npos) {
                said.push_back(line);
            }
        }
        // Stops the case here when there is no such line, as said[0] below needs one.
        ASSERT_EQ(said.size(), 1u) << r.err;
        EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    }
}

// A log that an earlier import left part-way, run with a farm file that
// cannot be read: it fails before its first entry, so it did not go on.
TEST(ImportMessages, ARunThatFailsBeforeItsFirstEntryDidNotGoOn) {
    const TempFolder dir;
    const std::string farm = dir / "farm.json";
    Gen::WriteFarmFile(farm);
    const std::string log = dir / "day.log";
    Gen::Generator({20, 1, {{Gen::Defect::BadLineFeed, 10}}}).WriteFile(log);
    // Leaves the database with a log imported up to entry 10, the state that the next two runs
    // start from.
    ASSERT_EQ(RunTool("kolve-import", Import(dir / "r.db", farm, {log})).out, "-12\n");

    std::ofstream(dir / "bad.json") << "{not json";
    const ToolResult failed =
        RunTool("kolve-import", Import(dir / "r.db", dir / "bad.json", {log}));
    EXPECT_EQ(failed.out, "0\n");
    EXPECT_NE(failed.err.find("is not valid JSON"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.err.find("went on from byte"), std::string::npos) << failed.err;

    // The run that failed on its farm file must not have lost the stored position: with a good
    // farm file the import still goes on from it and meets the same bad entry.
    const ToolResult again = RunTool("kolve-import", Import(dir / "r.db", farm, {log}));
    EXPECT_EQ(again.out, "-12\n");
    EXPECT_NE(again.err.find("went on from byte"), std::string::npos) << again.err;
}
