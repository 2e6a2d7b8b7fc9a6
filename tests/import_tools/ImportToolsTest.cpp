// End to end through the built usagelog-gen and kolve-import.
#include <gtest/gtest.h>

#include <UsageLogGenerator.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "Sanitizers.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;
using namespace import_tools_test;
namespace Gen = UsageLogGen;

namespace {

// A query with visits set is counted in the first table, any other in the second.
constexpr const char* kVisits = "tblList_Accessed_Items";
constexpr const char* kHits = "tblList_Hits_Summary";

// An empty path gives the root address without a trailing slash; "sites/team" gives the root
// followed by "/sites/team".
std::string WebUrl(std::string_view webPath) {
    std::string url(Gen::RootWebUrl);
    if (!webPath.empty()) {
        url += "/" + std::string(webPath);
    }
    return url;
}

// Turns a query into the matching command line. The same query goes to ExpectedRows in the tests,
// so the arguments and the expected count come from one value. Logs and --init-db are left to the
// caller, who adds them with Plus.
std::vector<std::string> ImportArgs(const std::string& db, const Gen::ImportQuery& q,
                                    const std::string& farm) {
    std::vector<std::string> args = {"--report", q.visits ? "List Visits" : "Hits Summary",
                                     "--db",     db,
                                     "--date",   "2026-12-22",
                                     "--web",    WebUrl(q.webPath),
                                     "--list",   "Tasks",
                                     "--folder", std::string(q.folder),
                                     "--type",   std::to_string(q.type)};
    // The farm name is ignored when the query does without a farm file, so callers can pass it in
    // either case.
    if (q.withFarm) {
        args.insert(args.end(), {"--farm", farm});
    }
    return args;
}

// Works on a copy, so a base command line can be extended again and again without one case leaking
// into the next.
std::vector<std::string> Plus(std::vector<std::string> args,
                              std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
}

// The summary tells what the log should yield, counted up to the first bad entry. Equal arguments
// give equal bytes, so logs that must count as different imports need different seeds or sizes.
Gen::Summary WriteLog(const std::string& path, std::uint64_t entries,
                      std::vector<Gen::DefectAt> defects = {}, std::uint64_t seed = 1) {
    return Gen::Generator({entries, seed, std::move(defects)}).WriteFile(path);
}

// Walks a log as the format defines it; the error text of the first fault.
std::optional<std::string> WalkFault(const std::string& bytes, std::uint64_t& entries) {
    // Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The casts through unsigned char
    // keep bytes from 0x80 up from being sign-extended into the upper bits.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    std::size_t p = 0;
    entries = 0;
    while (p < bytes.size()) {
        // 91 is the smallest entry: 84 bytes before the strings and one NUL for each of the seven
        // strings. The check also keeps the fixed offsets read below inside the data.
        if (bytes.size() - p < 91) {
            return "short entry at " + std::to_string(p);
        }
        // These are in the order in which the strings follow each other, which the loop below
        // relies on. The bytes from 14 to 21 are not lengths and are skipped.
        std::vector<unsigned> lengths = {u16(p + 8),  u16(p + 10), u16(p + 12), u16(p + 22),
                                         u16(p + 24), u16(p + 26), u16(p + 28)};
        // Starts from 91 because the seven NULs are not part of the declared lengths. Strings of 5
        // and 3 characters and five empty ones make an entry of 99 bytes.
        unsigned l = 91;
        for (unsigned n : lengths) {
            l += n;
        }
        // The sum must agree with the length the entry itself declares at byte 6. Checking p + l
        // against the size here keeps the strings walked below within the data.
        if (l > 2048 || u16(p + 6) != l || bytes[p + 36] != '\r' || bytes[p + 37] != '\n' ||
            p + l > bytes.size() || bytes[p + 83] != 0) {
            return "bad header at " + std::to_string(p);
        }
        // Every string ends with its NUL at its declared length.
        std::size_t at = p + 84;
        for (unsigned n : lengths) {
            // Finding the first NUL at exactly at + n catches both a missing terminator and one
            // that comes too early. A string of 5 at byte 84 must end at 89, and the next starts
            // at 90.
            if (bytes.find('\0', at) != at + n) {
                return "bad string at " + std::to_string(at);
            }
            at += n + 1;
        }
        // By now the string loop has reached the same place: 84 bytes, the lengths and seven NULs
        // add up to l. As l is at least 91, the walk moves forward each time.
        p += l;
        ++entries;
    }
    // An empty log gets here at once with no fault and 0 entries, so callers check the count as
    // well.
    return std::nullopt;
}

// Binary mode and stream iterators keep every byte, NULs and CRs included. A file that can't be
// opened reads as empty, which is why the callers check the tool's status first.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// GoogleTest makes a new fixture object for each test, so each one has its own folder and farm
// file and can reuse names such as "r.db".
class ImportTools : public ::testing::Test {
  protected:
    void SetUp() override {
        farm_ = dir_ / "farm.json";
        Gen::WriteFarmFile(farm_);
    }
    TempFolder dir_;
    std::string farm_;
};

}  // namespace

// The log is walked by the test's own reader and not by the importer, so a mistake shared by
// generator and importer would still show.
TEST(UsageLogGen, WritesDeterministicLogsThatWalkCleanly) {
    TempFolder dir;
    const ToolResult first = RunTool("usagelog-gen", {"--out", dir / "a.log", "--entries", "2000",
                                                      "--seed", "7", "--farm", dir / "farm.json"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("2000 entries"), std::string::npos) << first.out;
    const std::string bytes = ReadBytes(dir / "a.log");
    std::uint64_t entries = 0;
    EXPECT_EQ(WalkFault(bytes, entries), std::nullopt);
    EXPECT_EQ(entries, 2000u);
    EXPECT_NE(ReadBytes(dir / "farm.json").find("virtualServers"), std::string::npos);

    // The same seed without --farm must give the same bytes, which also shows that writing a farm
    // file has no influence on the log.
    ASSERT_EQ(RunTool("usagelog-gen", {"--out", dir / "b.log", "--entries", "2000", "--seed", "7"})
                  .status,
              0);
    ASSERT_EQ(RunTool("usagelog-gen", {"--out", dir / "c.log", "--entries", "2000", "--seed", "8"})
                  .status,
              0);
    EXPECT_EQ(ReadBytes(dir / "b.log"), bytes);
    // Guards the comparison above: if the seed were ignored, all three logs would be equal.
    EXPECT_NE(ReadBytes(dir / "c.log"), bytes);

    // No entries is an empty file, which an import refuses.
    const ToolResult none = RunTool("usagelog-gen", {"--out", dir / "e.log", "--entries", "0"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("0 bytes, import result -3"), std::string::npos) << none.out;
    EXPECT_EQ(fs::file_size(dir / "e.log"), 0u);
}

TEST(UsageLogGen, RejectsBadCommandLines) {
    TempFolder dir;
    const std::string out = dir / "x.log";
    // Each line has one thing wrong: options missing, a number with a letter behind it, an unknown
    // kind, a kind without its index, an unknown option, an option without its value.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"--out", out},
        {"--out", out, "--entries", "12x"},
        {"--out", out, "--entries", "3", "--bad", "no-such-kind@1"},
        {"--out", out, "--entries", "3", "--bad", "bad-cr@"},
        {"--out", out, "--entries", "3", "--frob"},
        {"--out", out, "--entries"},
    };
    for (const auto& args : lines) {
        const ToolResult r = RunTool("usagelog-gen", args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("usagelog-gen:"), std::string::npos);
    }
    // All but the first line name a good output file, so this shows that the arguments are checked
    // before the file is created.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(RunTool("usagelog-gen", {"--help"}).status, 0);
}

TEST(UsageLogGen, TakesValuesEitherWayAndSaysItsVersion) {
    TempFolder dir;
    const ToolResult glued = RunTool(
        "usagelog-gen",
        {"--out=" + std::string(dir / "a.log"), "--entries=50", "--seed=3", "--bad=bad-lf@2"});
    ASSERT_EQ(glued.status, 0) << glued.err;
    ASSERT_EQ(RunTool("usagelog-gen", {"--out", dir / "b.log", "--entries", "50", "--seed", "3",
                                       "--bad", "bad-lf@2"})
                  .status,
              0);
    EXPECT_NE(glued.out.find("import result -12"), std::string::npos) << glued.out;
    // Both runs ended with status 0, so this compares two written logs and not two missing files.
    EXPECT_EQ(ReadBytes(dir / "a.log"), ReadBytes(dir / "b.log"));
    // "-" is standard output: the log alone on it, the summary on standard error.
    const ToolResult piped = RunTool(
        "usagelog-gen", {"--out", "-", "--entries", "50", "--seed", "3", "--bad", "bad-lf@2"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Byte equality with the file shows that no summary text is mixed into the log on standard
    // output.
    EXPECT_EQ(piped.out, ReadBytes(dir / "a.log"));
    EXPECT_NE(piped.err.find("standard output: 50 entries"), std::string::npos) << piped.err;
    // A tool that took "-" for a file name would have left such a file in the working folder.
    EXPECT_FALSE(fs::exists("-"));

    const ToolResult version = RunTool("usagelog-gen", {"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so comparing it with 0 means "begins
    // with".
    EXPECT_EQ(version.out.rfind("usagelog-gen ", 0), 0u) << version.out;
    const ToolResult refused = RunTool("usagelog-gen", {"--version=2"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("usagelog-gen: --version=2 takes no value"), std::string::npos);
}

// The log, or the line that tells of it, is the run's output. Standard output
// closed or open only for reading: nothing written. One that fails when
// written: said with the system's reason, not a death by SIGPIPE. Closed
// input and error are no reason to refuse.
TEST(UsageLogGen, StandardStreamsThatAreClosedOrCannotBeWritten) {
    using Output = Streams::Output;
    TempFolder dir;
    const std::string reference = dir / "reference.log";
    ASSERT_EQ(RunTool("usagelog-gen", {"--out", reference, "--entries", "300"}).status, 0);
    const std::string log = ReadBytes(reference);
    // One run and what it must leave behind. fileWritten concerns the named file, so it is false
    // in each case that writes the log to standard output.
    struct Case {
        const char* name;
        bool toStdout;  // --out -, else a file
        Output out;
        bool inputAndErrorClosed;
        const char* why;  // after "cannot write the standard output: "; nullptr: exit 0
        bool fileWritten;
    };
    // The two file cases that fail differ in when the fault shows. A closed output is seen before
    // any work, so no file appears; a full disk shows up when the summary line is written, and by
    // then the log is complete.
    const std::vector<Case> cases = {
        {"the log onto a closed output", true, Output::Closed, false, "it is closed", false},
        {"the log onto a read-only output", true, Output::ReadOnly, false,
         "it is not open for writing", false},
        {"the log onto a full disk", true, Output::Full, false, "No space left on device", false},
        {"the log into a pipe nobody reads", true, Output::UnreadPipe, false, "Broken pipe", false},
        {"its line onto a closed output", false, Output::Closed, false, "it is closed", false},
        {"its line onto a full disk", false, Output::Full, false, "No space left on device", true},
        {"input and error closed", false, Output::Captured, true, nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case its own file, so a log left by one case can't satisfy
        // or spoil the check of the next.
        const std::string file = dir / ("r" + std::to_string(n++) + ".log");
        Streams streams;
        streams.out = c.out;
        streams.inputClosed = streams.errorClosed = c.inputAndErrorClosed;
        const ToolResult r = RunToolWith(streams, "usagelog-gen",
                                         {"--out", c.toStdout ? "-" : file, "--entries", "300"});
        if (c.why != nullptr) {
            EXPECT_EQ(r.status, 1);
            // Compares the whole text, so a second line or a repeated message fails as well.
            EXPECT_EQ(r.err, std::string("usagelog-gen: cannot write the standard output: ") +
                                 c.why + "\n");
        } else {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.rfind(file + ": 300 entries, ", 0), 0u) << r.out;
        }
        if (c.fileWritten) {
            EXPECT_EQ(ReadBytes(file), log);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// --help and --version are the whole output of theirs: a standard output
// that cannot take it fails the run with one line.
TEST(ToolOutput, HelpAndVersionThatCannotBeWrittenFail) {
    using Output = Streams::Output;
    const struct {
        Output out;
        const char* why;
    } outputs[] = {
        {Output::Full, "No space left on device"},
        {Output::Closed, "it is closed"},
        {Output::UnreadPipe, "Broken pipe"},
    };
    // Two tools, two options and three outputs make twelve runs, all held to the same wording.
    for (const std::string tool : {"kolve-import", "usagelog-gen"}) {
        for (const char* option : {"--help", "--version"}) {
            for (const auto& o : outputs) {
                SCOPED_TRACE(tool + " " + option + ": " + o.why);
                Streams streams;
                streams.out = o.out;
                const ToolResult r = RunToolWith(streams, tool, {option});
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, tool + ": cannot write the standard output: " + o.why + "\n");
            }
        }
    }
}

TEST_F(ImportTools, ImportsAGeneratedLogWithTheExpectedRows) {
    const std::string log = dir_ / "day.log";
    const Gen::Summary summary = WriteLog(log, 3000);
    struct Case {
        Gen::ImportQuery query;
        const char* table;
    };
    // The cases vary site, folder, type, table and farm file over one log. The row count for each
    // is worked out by the generator from what it wrote, not kept here as a number.
    const std::vector<Case> cases = {
        {{true, "", "Lists/Tasks", 1, true}, kVisits},
        {{true, "sites/team", "Shared Documents", 1, true}, kVisits},
        {{true, "sites/team", "", 2, true}, kVisits},
        {{true, "sites/team", "", 3, true}, kVisits},
        {{true, "", "", 3, false}, kVisits},  // only the address's own host
        {{true, "", "", 4, true}, kVisits},
        {{false, "sites/hr", "Lists/Tasks", 1, true}, kHits},
        {{false, "sites/team", "", 2, true}, kHits},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own database, so the count below holds the rows of that case alone.
        // r0.db, from the first case, is read again after the loop.
        const std::string db = dir_ / ("r" + std::to_string(n++) + ".db");
        const ToolResult r = RunTool(
            "kolve-import", Plus(ImportArgs(db, c.query, farm_), {"--log", log, "--init-db"}));
        const std::uint64_t expected = summary.handedOut.ExpectedRows(c.query);
        // n has already been raised, so "case 1" in a message belongs to r0.db.
        SCOPED_TRACE(testing::Message() << "case " << n << ", expected " << expected);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1\n");
        EXPECT_EQ(SqliteCount(db, c.table), static_cast<long long>(expected));
        // Equal counts of zero would prove nothing, so every other type must match some rows. Type
        // 4 selects none.
        if (c.query.type != 4) {
            EXPECT_GT(expected, 0u);
        }
    }
    // Texts come through decoded: every row names the list, users keep their letters.
    const std::string first = dir_ / "r0.db";
    // The first case asked for the folder Lists/Tasks, so a single distinct address is expected
    // however many rows there are.
    EXPECT_EQ(SqliteColumn(first, "SELECT DISTINCT SiteName FROM tblList_Accessed_Items"),
              std::vector<std::string>{"http://portal/Lists/Tasks"});
    const auto users =
        SqliteColumn(first, "SELECT DISTINCT \"Accessed By\" FROM tblList_Accessed_Items");
    // The escape is the letter ü. A name stored with its bytes wrongly converted would not be
    // found.
    EXPECT_NE(std::find(users.begin(), users.end(), "CONTOSO\\j\u00fcrgen"), users.end());
}

TEST_F(ImportTools, EachMalformedKindGivesItsCode) {
    const Gen::ImportQuery query{true, "", "", 3, true};
    // Takes the kinds from the generator's own list, so a kind added there is tested here without
    // a change.
    for (Gen::Defect kind : Gen::AllDefects()) {
        SCOPED_TRACE(std::string(Gen::DefectName(kind)));
        const std::string name(Gen::DefectName(kind));
        const std::string log = dir_ / (name + ".log");
        const std::string db = dir_ / (name + ".db");
        const Gen::Summary summary = WriteLog(log, 60, {{kind, 20}});
        // The summary of a log with one defect must agree with the table of codes by kind;
        // otherwise the checks below would have two different expectations.
        ASSERT_EQ(summary.expectedResult, Gen::ExpectedResult(kind));
        const ToolResult r = RunTool(
            "kolve-import", Plus(ImportArgs(db, query, farm_), {"--log", log, "--init-db"}));
        EXPECT_EQ(r.LastOutLine(), std::to_string(Gen::ExpectedResult(kind)));
        // A kind may be one that the import accepts. Its expected result is then 1, and the exit
        // status must be 0.
        EXPECT_EQ(r.status, Gen::ExpectedResult(kind) == 1 ? 0 : 1);
        // The entries before the bad one are stored.
        EXPECT_EQ(SqliteCount(db, kVisits),
                  static_cast<long long>(summary.handedOut.ExpectedRows(query)));
        // Indexes count from 0, so a defect at 20 leaves the twenty entries 0 to 19 in front of
        // it.
        EXPECT_EQ(summary.handedOut.Entries(), 20u);
    }
}

TEST_F(ImportTools, ExitStatusesAndUsageErrors) {
    const std::string log = dir_ / "ok.log";
    WriteLog(log, 10);
    const std::string empty = dir_ / "empty.log";
    std::ofstream(empty).close();
    const std::string db = dir_ / "r.db";
    // Holds no log and no --init-db; it serves as it stands for the "no log given" case.
    const auto base = ImportArgs(db, {true, "", "", 3, true}, farm_);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string lastLine;  // of standard output, or a part of standard error for status 2
    };
    // The order matters, since the cases share one database. The usage errors come first and must
    // not create it, the -14 case needs it to be absent, and the missing.log case creates it
    // through --init-db for those after it.
    const std::vector<Case> cases = {
        {{}, 2, "is required"},
        {{"--report", "List Visits", "--log", log}, 2, "--db is required"},
        {Plus(base, {"--log", log, "--frob"}), 2, "unknown option '--frob'"},
        {Plus(base, {"--log"}), 2, "--log needs a value"},
        {Plus(base, {"--log", log, "--type", "3x"}), 2, "--type"},
        {Plus(base, {"--log", log, "--db", db}), 2, "--db is given twice"},
        {Plus(base, {"--log", log, "--db=" + db}), 2, "--db is given twice"},
        {Plus(base, {"--log", log, "--jobs", "0"}), 2, "--jobs"},
        {Plus(base, {"--log", log, "--init-db=yes"}), 2, "unknown option '--init-db=yes'"},
        {base, 2, "no log given"},
        // The database does not exist yet: the table is not open.
        {Plus(base, {"--log", log}), 1, "-14"},
        {Plus(base, {"--log", dir_ / "missing.log", "--init-db"}), 1, "-1"},
        {Plus(base, {"--log", empty}), 1, "-3"},
        {Plus(base, {"--log", log}), 0, "1"},
        // Values joined to their option by "=" are the same as given apart.
        {{"--report=List Visits", "--db=" + db, "--date=2026-12-22", "--web=" + WebUrl(""),
          "--list=Tasks", "--folder=", "--type=3", "--farm=" + farm_, "--log=" + log, "--jobs=2"},
         0,
         "1"},
    };
    for (const Case& c : cases) {
        const ToolResult r = RunTool("kolve-import", c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(r.status, c.status) << r.err;
        // Usage errors go to standard error alone and point to --help, so a script that reads
        // standard output never sees a result code that isn't one.
        if (c.status == 2) {
            EXPECT_NE(r.err.find(c.lastLine), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--help"), std::string::npos);
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.out, c.lastLine + "\n");
        }
    }
    const ToolResult help = RunTool("kolve-import", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--init-db"), std::string::npos);
    const ToolResult version = RunTool("kolve-import", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kolve-import ", 0), 0u) << version.out;
}

// A server that cannot be reached: the table is not open (-14), and the
// reason is told without the password of the address.
TEST_F(ImportTools, UnreachableServerIsToldWithoutItsPassword) {
    const std::string log = dir_ / "day.log";
    WriteLog(log, 10);
    // For libpq a host that begins with a slash is the folder of a Unix socket. This one doesn't
    // exist, so the connection fails without any network being involved.
    const std::string uri = "postgresql://kolve:s3cret@/reports?host=" + (dir_ / "no-server");
    const ToolResult r =
        RunTool("kolve-import", Plus(ImportArgs(uri, {true, "", "", 3, true}, farm_), {log}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "-14\n");
    EXPECT_NE(r.err.find("cannot open the database postgresql://kolve:***@/reports"),
              std::string::npos)
        << r.err;
    // This text would be an internal line, which has no place in what the user sees.
    EXPECT_EQ(r.err.find("in else 14"), std::string::npos) << r.err;
    // Searches the whole of standard error, since the password could also come back inside the
    // reason given by the client library.
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
}

TEST_F(ImportTools, ImportsSeveralFilesAndFolders) {
    const fs::path logs = fs::path(dir_.Path()) / "logs";
    fs::create_directory(logs);
    const Gen::ImportQuery query{true, "", "", 3, true};
    // The three logs have different seeds. The same content counts as the same log, so with equal
    // seeds the first and third would be one import and the sum below would be wrong.
    const auto a = WriteLog((logs / "2026-12-01.log").string(), 200, {}, 1);
    const auto b = WriteLog((logs / "2026-12-02.log").string(), 200,
                            {{Gen::Defect::BadCarriageReturn, 30}}, 2);
    const auto c = WriteLog((logs / "2026-12-03.log").string(), 200, {}, 3);
    // Must be passed over: the folder is searched for *.log, and three result lines are expected,
    // not four.
    std::ofstream(logs / "readme.txt") << "not a log";

    const std::string db = dir_ / "folder.db";
    const ToolResult r =
        RunTool("kolve-import", Plus(ImportArgs(db, query, farm_), {logs.string(), "--init-db"}));
    // One bad log makes the whole run fail, yet the log after it is still imported, as the lines
    // below show.
    EXPECT_EQ(r.status, 1) << r.err;
    const auto lines = r.OutLines();
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // With several logs each line starts with the name and the result, separated by tabs. The
    // lines follow the order of the file names here.
    EXPECT_EQ(lines[0].rfind((logs / "2026-12-01.log").string() + "\t1\t", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind((logs / "2026-12-02.log").string() + "\t-11\t", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind((logs / "2026-12-03.log").string() + "\t1\t", 0), 0u) << lines[2];
    // The bad log adds the rows of the thirty entries before its defect, which its summary already
    // allows for.
    EXPECT_EQ(SqliteCount(db, kVisits), static_cast<long long>(a.handedOut.ExpectedRows(query) +
                                                               b.handedOut.ExpectedRows(query) +
                                                               c.handedOut.ExpectedRows(query)));

    // Files named one by one, good ones only: every line 1, status 0.
    const std::string db2 = dir_ / "files.db";
    // Mixes --log with a bare name and gives the later day first. The output keeps the order of
    // the command line and doesn't sort it.
    const ToolResult two = RunTool(
        "kolve-import",
        Plus(ImportArgs(db2, query, farm_), {"--log", (logs / "2026-12-03.log").string(),
                                             "--init-db", (logs / "2026-12-01.log").string()}));
    EXPECT_EQ(two.status, 0) << two.err;
    ASSERT_EQ(two.OutLines().size(), 2u);
    EXPECT_EQ(two.OutLines()[0].rfind((logs / "2026-12-03.log").string() + "\t1\t", 0), 0u);

    // A folder without logs is an error, not a silent success.
    const fs::path none = fs::path(dir_.Path()) / "none";
    fs::create_directory(none);
    const ToolResult empty =
        RunTool("kolve-import", Plus(ImportArgs(db2, query, farm_), {none.string()}));
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("no *.log files"), std::string::npos) << empty.err;
}

TEST_F(ImportTools, ReimportGuardSkipsWhatWasDone) {
    const std::string log = dir_ / "day.log";
    const Gen::ImportQuery query{true, "", "", 3, true};
    const auto summary = WriteLog(log, 500);
    const long long rows = static_cast<long long>(summary.handedOut.ExpectedRows(query));
    const std::string db = dir_ / "r.db";
    // Leaves out --init-db: the first run adds it, and the later ones must manage with the tables
    // that are there.
    const auto args = Plus(ImportArgs(db, query, farm_), {"--log", log});

    ASSERT_EQ(RunTool("kolve-import", Plus(args, {"--init-db"})).status, 0);
    ASSERT_EQ(SqliteCount(db, kVisits), rows);

    const ToolResult again = RunTool("kolve-import", args);
    // A skipped log counts as a success for scripts: the status and the result are those of a real
    // import, and only standard error tells the difference.
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "1\n");
    EXPECT_NE(again.err.find("already imported"), std::string::npos) << again.err;
    EXPECT_EQ(SqliteCount(db, kVisits), rows);

    // The same content under another name is the same log.
    fs::copy_file(log, dir_ / "copy.log");
    // The guard goes by content, not by path, so a renamed or copied log doesn't double the rows.
    EXPECT_EQ(
        RunTool("kolve-import", Plus(ImportArgs(db, query, farm_), {"--log", dir_ / "copy.log"}))
            .status,
        0);
    EXPECT_EQ(SqliteCount(db, kVisits), rows);

    // --force bypasses the guard and removes nothing, so the same rows are in the table twice.
    EXPECT_EQ(RunTool("kolve-import", Plus(args, {"--force"})).status, 0);
    EXPECT_EQ(SqliteCount(db, kVisits), 2 * rows);
    // Another type is another import.
    auto other = ImportArgs(db, {true, "", "", 2, true}, farm_);
    EXPECT_EQ(RunTool("kolve-import", Plus(other, {"--log", log})).status, 0);
    // Now type 2 is asked for instead of 3. More than twice the rows shows that this import was
    // not taken for a repeat.
    EXPECT_GT(SqliteCount(db, kVisits), 2 * rows);

    // A failed import goes on from its bad entry: the rows before it are not
    // added again.
    const std::string bad = dir_ / "bad.log";
    const auto badSummary = WriteLog(bad, 100, {{Gen::Defect::BadLineFeed, 50}});
    const std::string db2 = dir_ / "r2.db";
    const auto badArgs = Plus(ImportArgs(db2, query, farm_), {"--log", bad});
    EXPECT_EQ(RunTool("kolve-import", Plus(badArgs, {"--init-db"})).out, "-12\n");
    const ToolResult retry = RunTool("kolve-import", badArgs);
    // The second run starts at the bad entry and fails on it again, so the code is the same
    // although no row is added.
    EXPECT_EQ(retry.out, "-12\n");
    EXPECT_NE(retry.err.find("went on from byte"), std::string::npos) << retry.err;
    EXPECT_NE(retry.err.find("0 rows added before the failure are stored"), std::string::npos)
        << retry.err;
    EXPECT_EQ(SqliteCount(db2, kVisits),
              static_cast<long long>(badSummary.handedOut.ExpectedRows(query)));
    // One record for two failed runs: the retry must not leave a second one for the same log.
    EXPECT_EQ(SqliteColumn(db2, "SELECT result FROM kolve_imported_logs"),
              (std::vector<std::string>{"-12"}));
}

TEST_F(ImportTools, ProgressOnlyOnATerminal) {
    const std::string log = dir_ / "day.log";
    WriteLog(log, 20000);
    // Takes only the database name, so each run starts from a new database and the guard can't
    // skip the log.
    const auto args = [&](const std::string& db) {
        return Plus(ImportArgs(dir_ / db, {true, "", "", 3, true}, farm_),
                    {"--log", log, "--init-db"});
    };
    const ToolResult piped = RunTool("kolve-import", args("a.db"));
    EXPECT_EQ(piped.status, 0);
    // Progress is redrawn with a carriage return, so a single one in piped output would mean that
    // it was drawn where nobody watches.
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;

    const ToolResult terminal = RunToolOnTerminal("kolve-import", args("b.db"));
    // The helper answers -1 when it has no pseudo-terminal to offer. Only the rest of the test is
    // skipped; the piped run above has been checked by then.
    if (terminal.status == -1) {
        GTEST_SKIP() << "no script(1) for a pseudo-terminal";
    }
    EXPECT_EQ(terminal.status, 0);
    EXPECT_NE(terminal.out.find("entries"), std::string::npos) << terminal.out;
    // Drawn in place and erased again before the result.
    EXPECT_NE(terminal.out.find("\r\033[K"), std::string::npos);
    // Takes the last erase sequence, a carriage return followed by "clear to the end of the line".
    // No progress text may come after it, or it would stay on the screen beside the result.
    const std::size_t erased = terminal.out.rfind("\r\033[K");
    EXPECT_EQ(terminal.out.find("entries", erased), std::string::npos);

    const ToolResult quiet = RunToolOnTerminal("kolve-import", Plus(args("c.db"), {"--quiet"}));
    EXPECT_EQ(quiet.out.find("\033[K"), std::string::npos) << quiet.out;
}

TEST_F(ImportTools, ImportsIntoPostgres) {
    PostgresDatabase pg("import_tools");
    // The database is optional for the tests: without an address in the environment this one is
    // skipped and doesn't fail.
    if (pg.Uri().empty()) {
        GTEST_SKIP() << "KOLVE_PG_URI not set";
    }
    const std::string log = dir_ / "day.log";
    const Gen::ImportQuery query{false, "", "", 3, true};
    const auto summary = WriteLog(log, 2000);
    const auto args = Plus(ImportArgs(pg.Uri(), query, farm_), {"--log", log});
    const ToolResult r = RunTool("kolve-import", Plus(args, {"--init-db"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    const long long rows = static_cast<long long>(summary.handedOut.ExpectedRows(query));
    // Keeps the comparison below from passing on two zeros.
    EXPECT_GT(rows, 0);
    EXPECT_EQ(pg.Count(kHits), rows);

    const ToolResult again = RunTool("kolve-import", args);
    EXPECT_EQ(again.out, "1\n");
    EXPECT_NE(again.err.find("already imported"), std::string::npos) << again.err;
    EXPECT_EQ(pg.Count(kHits), rows);
    // The skipped second run must not have recorded the log again.
    EXPECT_EQ(pg.Count("kolve_imported_logs"), 1);

    // A folder with a bad log among good ones: the rows before the bad entry
    // reach the server too.
    const fs::path logs = fs::path(dir_.Path()) / "logs";
    fs::create_directory(logs);
    // This log has 300 entries and the default seed, the next one seed 5, so neither repeats the
    // other or the log imported above.
    const auto bad = WriteLog((logs / "a.log").string(), 300, {{Gen::Defect::LengthMismatch, 120}});
    const auto good = WriteLog((logs / "b.log").string(), 300, {}, 5);
    const ToolResult folder =
        RunTool("kolve-import", Plus(ImportArgs(pg.Uri(), query, farm_), {logs.string()}));
    EXPECT_EQ(folder.status, 1) << folder.err;
    const auto lines = folder.OutLines();
    ASSERT_EQ(lines.size(), 2u) << folder.out;
    EXPECT_EQ(lines[0].rfind((logs / "a.log").string() + "\t-13\t", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind((logs / "b.log").string() + "\t1\t", 0), 0u) << lines[1];
    // The table already holds the rows of the first import, so the expected count is built on top
    // of them.
    EXPECT_EQ(pg.Count(kHits), rows + static_cast<long long>(bad.handedOut.ExpectedRows(query) +
                                                             good.handedOut.ExpectedRows(query)));
}

// Options that would quietly add fewer rows than asked for are warned of
// before the import; standard output keeps its contract.
TEST_F(ImportTools, WarnsOfOptionsThatAddFewerRows) {
    const std::string log = dir_ / "day.log";
    WriteLog(log, 200);
    const std::string db = dir_ / "r.db";
    const auto visits = ImportArgs(db, {true, "", "", 3, true}, farm_);
    const auto noFarm = ImportArgs(db, {true, "", "", 3, false}, farm_);
    // Returns a copy in which the value after the first match of the option is replaced. The
    // option must be in the list, as the position after it is written without a check. Calls can
    // be nested to change several values.
    auto with = [](std::vector<std::string> args, const std::string& option,
                   const std::string& value) {
        *(std::find(args.begin(), args.end(), option) + 1) = value;
        return args;
    };
    ::unsetenv("KOLVE_FARM_FILE");  // the cases name their farm file, or none
    // With no farm file the binding is taken from --web: no port means 80, and "Portal:8080"
    // becomes ":8080:portal", with the host in lower case.
    const std::string farmWarning = "no farm file: only the binding :80:portal is known";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> warnings;  // parts of the warnings, in order
    };
    // A type outside 1 to 3 and a misspelt report name are still accepted, so each case ends with
    // result 1. The warnings are then the one sign that rows are missing.
    const std::vector<Case> cases = {
        {"all as meant", visits, {}},
        {"no farm file", noFarm, {farmWarning}},
        {"no farm file, a port of its own",
         with(noFarm, "--web", "http://Portal:8080/sites/team"),
         {"no farm file: only the binding :8080:portal is known"}},
        {"type 0", with(visits, "--type", "0"), {"--type 0 selects no rows"}},
        {"type 4", with(visits, "--type", "4"), {"--type 4 selects no rows"}},
        {"type -1", with(visits, "--type", "-1"), {"--type -1 selects no rows"}},
        {"type 1", with(visits, "--type", "1"), {}},
        {"lower case",
         with(visits, "--report", "list visits"),
         {"--report 'list visits' is not \"List Visits\""}},
        {"spacing", with(visits, "--report", " List  Visits"), {"--report ' List  Visits'"}},
        {"no space", with(visits, "--report", "LISTVISITS"), {"--report 'LISTVISITS'"}},
        {"another report", with(visits, "--report", "Hits Summary"), {}},
        {"all at once",
         with(with(noFarm, "--type", "9"), "--report", "List visits"),
         {farmWarning, "--type 9", "--report 'List visits'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same log and database. --force keeps the guard from skipping the log
        // in the later ones.
        const ToolResult r =
            RunTool("kolve-import", Plus(c.args, {"--log", log, "--init-db", "--force"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1\n");
        std::size_t at = 0;
        for (const std::string& w : c.warnings) {
            // Each search starts where the last warning was found, so warnings in another order
            // than listed fail.
            at = r.err.find("kolve-import: warning: " + w, at);
            ASSERT_NE(at, std::string::npos) << r.err;
        }
        // Before the import, and nothing else is a warning.
        EXPECT_LT(at, r.err.find("result 1"));
        // Counts all warnings, wanted or not. With the ordered search above, an equal count means
        // that there is no extra one. Adding 1 to p after a hit moves the search past it.
        std::size_t count = 0;
        for (std::size_t p = 0; (p = r.err.find("warning:", p)) != std::string::npos; ++p) {
            ++count;
        }
        EXPECT_EQ(count, c.warnings.size()) << r.err;
    }
    // The farm file named by the environment is a farm file too.
    ::setenv("KOLVE_FARM_FILE", farm_.c_str(), 1);
    // The same command line gave a warning in the "no farm file" case. With the variable set it
    // must give none.
    const ToolResult r = RunTool("kolve-import", Plus(noFarm, {"--log", log, "--force"}));
    ::unsetenv("KOLVE_FARM_FILE");
    EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
}

// A log or a farm file that is a FIFO, a device or a folder is refused at
// once with its reason, never read.
TEST_F(ImportTools, OddFilesAreRefusedAtOnce) {
    const std::string log = dir_ / "day.log";
    WriteLog(log, 200);
    const std::string fifo = dir_ / "fifo.log";
    // Opening a FIFO for reading waits until somebody writes to it, and nobody does here. A tool
    // that simply opened it would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_ / "folder.json";
    fs::create_directory(folder);
    const std::string db = dir_ / "r.db";
    ASSERT_EQ(RunTool("kolve-import", Plus(ImportArgs(db, {true, "", "", 3, true}, farm_),
                                           {"--log", log, "--init-db"}))
                  .status,
              0);
    // The count before the odd runs; the refusals must leave it as it is.
    const long long rows = SqliteCount(db, kVisits);
    struct Case {
        const char* name;
        std::string farm;
        std::string log;
        std::string out;
        std::string err;
    };
    // In the first three cases the log is the odd one, in the others the farm file. A folder
    // without logs prints no result line at all, as there is no log to report on.
    const std::vector<Case> cases = {
        {"a FIFO as the log", farm_, fifo, "-1\n", "could not be opened: not a regular file"},
        {"a device as the log", farm_, "/dev/zero", "-1\n", "not a regular file"},
        {"a folder of no logs", farm_, folder, "", "no *.log files in the folder"},
        {"a FIFO as the farm file", fifo, log, "0\n", "it is a FIFO, not a regular file"},
        {"a device as the farm file", "/dev/zero", log, "0\n", "it is a device"},
        {"a folder as the farm file", folder, log, "0\n", "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time limit turns a hang on the FIFO or an endless read of /dev/zero into a failed
        // test. The query goes without a farm file so that the case's own --farm is the only one,
        // and --force keeps the guard from answering for day.log.
        const ToolResult r = RunToolWithin(std::chrono::seconds(20), "kolve-import",
                                           Plus(ImportArgs(db, {true, "", "", 3, false}, farm_),
                                                {"--farm", c.farm, "--log", c.log, "--force"}));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(SqliteCount(db, kVisits), rows);
}

// The result lines are the run's output. Standard output closed or open only
// for reading: nothing imported that could not be told. One that fails when
// written (a full disk, a pipe nobody reads): the rows are stored, but the
// run fails and says why. Closed input and error are no reason to refuse:
// the import runs as usual.
TEST_F(ImportTools, StandardStreamsThatAreClosedOrCannotBeWritten) {
    using Output = Streams::Output;
    const std::string log = dir_ / "day.log";
    const Gen::ImportQuery query{true, "", "", 3, false};
    const std::uint64_t expected = WriteLog(log, 300).handedOut.ExpectedRows(query);
    struct Case {
        const char* name;
        Output out;
        bool inputAndErrorClosed;
        int status;
        const char* why;  // after "cannot write the standard output: "
        bool imported;
    };
    // Closed and read-only outputs can be recognised before the import starts, so not even the
    // database is created. A full disk or a broken pipe is noticed only on writing, when the rows
    // are already stored.
    const std::vector<Case> cases = {
        {"closed", Output::Closed, false, 1, "it is closed\n", false},
        {"read only", Output::ReadOnly, false, 1, "it is not open for writing\n", false},
        {"a full disk", Output::Full, false, 1, "No space left on device\n", true},
        {"a pipe nobody reads", Output::UnreadPipe, false, 1, "Broken pipe\n", true},
        {"input and error closed", Output::Captured, true, 0, nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = dir_ / ("r" + std::to_string(n++) + ".db");
        Streams streams;
        streams.out = c.out;
        // On POSIX systems a newly opened file takes the lowest free descriptor. With input and
        // error closed, a database could land on one of those numbers and receive text meant for a
        // stream.
        streams.inputClosed = streams.errorClosed = c.inputAndErrorClosed;
        const ToolResult r =
            RunToolWith(streams, "kolve-import",
                        Plus(ImportArgs(db, query, farm_), {"--log", log, "--init-db"}));
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.why != nullptr) {
            EXPECT_NE(
                r.err.find(std::string("kolve-import: cannot write the standard output: ") + c.why),
                std::string::npos)
                << r.err;
        }
        // In the other cases the output goes nowhere that the test could read.
        if (c.out == Output::Captured) {
            EXPECT_EQ(r.out, "1\n");
        }
        if (c.imported) {
            EXPECT_EQ(SqliteCount(db, kVisits), static_cast<long long>(expected));
            // SQLite's own check answers with the single row "ok". It would show a file damaged by
            // stray text or by a run that broke off.
            EXPECT_EQ(SqliteColumn(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        } else {
            // --init-db was given, so a tool that looked at its output too late would have left a
            // database here.
            EXPECT_FALSE(fs::exists(db));
        }
    }
}

// A thread that cannot start (its stack larger than the address space left)
// ends the run with one line of the tool's and status 1.
TEST_F(ImportTools, AThreadThatCannotStartEndsTheRunWithOneLine) {
    if (kolve_test::kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    const std::string log = dir_ / "day.log";
    WriteLog(log, 50);
    Streams limited;
    // The limits are in KiB. A new thread's stack follows the -s limit here, and 4000000 is more
    // than the 3000000 of address space allowed, so not even the first thread fits.
    limited.limits = "ulimit -s 4000000 && ulimit -v 3000000";
    const ToolResult r = RunToolWith(limited, "kolve-import",
                                     Plus(ImportArgs(dir_ / "r.db", {true, "", "", 3, true}, farm_),
                                          {"--log", log, "--init-db"}));
    EXPECT_EQ(r.status, 1);
    // The message must stand at the very start and, with the next check, be the only line, so no
    // text of the runtime's about an uncaught exception is let through.
    EXPECT_EQ(r.err.rfind("kolve-import: cannot go on: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // Room for the stop thread and one worker of two: the run goes on with
    // the one that started and says so (a worker left behind unjoined was
    // an abort). The imports' own threads do not fit either: result 0 each.
    const std::string other = dir_ / "other.log";
    // Seed 2 gives this log other content than day.log, so the two are separate imports.
    WriteLog(other, 50, {}, 2);
    // Two stacks of 2000000 fit into 5000000, a third would need 6000000.
    limited.limits = "ulimit -s 2000000 && ulimit -v 5000000";
    const ToolResult fewer =
        RunToolWith(limited, "kolve-import",
                    Plus(ImportArgs(dir_ / "r2.db", {true, "", "", 3, true}, farm_),
                         {"--init-db", "--jobs", "2", log, other}));
    EXPECT_EQ(fewer.status, 1) << fewer.err;
    EXPECT_NE(fewer.err.find("kolve-import: only 1 of 2 jobs could start: "), std::string::npos)
        << fewer.err;
    EXPECT_NE(fewer.err.find("kolve-import: the walk's thread cannot start: "), std::string::npos)
        << fewer.err;

    // Room for the walk but not for the SQLite connection's inserting thread
    // at the first thousand rows: that batch is lost and said, and the
    // thread that could start once the walk ended got no half-moved rows (it
    // crashed on them).
    const std::string longer = dir_ / "longer.log";
    WriteLog(longer, 3000, {}, 3);
    // Three stacks come to 6000000 and fit, a fourth does not. The thread that stores the rows is
    // the one left without room.
    limited.limits = "ulimit -s 2000000 && ulimit -v 6500000";
    const ToolResult inserter =
        RunToolWith(limited, "kolve-import",
                    Plus(ImportArgs(dir_ / "r3.db", {true, "", "", 3, true}, farm_),
                         {"--init-db", "--log", longer}));
    // Lost rows must show in the exit status too, not just in a message.
    EXPECT_EQ(inserter.status, 1) << inserter.err;
    EXPECT_NE(inserter.err.find("the thread that stores the rows cannot start: "),
              std::string::npos)
        << inserter.err;
    // Looks back at the run with two logs: the one worker that started took both of them, so each
    // still has its result line.
    EXPECT_EQ(fewer.OutLines().size(), 2u) << fewer.out;
}
