// kolve-import --follow: a log written entry by entry, rotated, then the run
// stopped ends with the rows of a clean import of the same bytes, each once,
// and the counts its lines said are the rows stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <UsageLogGenerator.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "LogTail.h"
#include "RotatedName.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;
namespace Gen = UsageLogGen;
using namespace import_tools_test;
using namespace std::chrono_literals;

namespace {

// A generated log's bytes and where each entry starts.
struct Log {
    std::string bytes;
    std::vector<std::size_t> starts;  // and the end, last

    Log(const std::string& path, std::uint64_t entries, std::uint64_t seed) {
        Gen::Generator({entries, seed, {}}).WriteFile(path);
        bytes = ReadFile(path);
        for (std::size_t at = 0; at + 8 <= bytes.size();) {
            starts.push_back(at);
            // TotalLength, little-endian at byte 6 of the entry.
            at += static_cast<unsigned char>(bytes[at + 6]) |
                  static_cast<unsigned char>(bytes[at + 7]) << 8;
        }
        starts.push_back(bytes.size());
    }
    std::size_t Entries() const { return starts.size() - 1; }
    // The bytes of entries [first, last).
    std::string Span(std::size_t first, std::size_t last) const {
        return bytes.substr(starts[first], starts[last] - starts[first]);
    }
};

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

// What logrotate's copytruncate does: the log copied, then cut to nothing.
void CopyTruncate(const std::string& log, const std::string& copy) {
    fs::copy_file(log, copy);
    fs::resize_file(log, 0);
}

class Follow : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        if (GetParam()) {
            if (PostgresDatabase::ServerUri().empty()) {
                GTEST_SKIP() << "KOLVE_PG_URI not set";
            }
            pg_ = std::make_unique<PostgresDatabase>("follow");
            db_ = pg_->Uri();
        } else {
            db_ = dir_ / "followed.db";
        }
        farm_ = dir_ / "farm.json";
        Gen::WriteFarmFile(farm_);
        fs::create_directory(logs_);
    }
    std::vector<std::string> Args(const std::string& db, std::vector<std::string> more,
                                  const std::string& date = "2026-12-22") const {
        std::vector<std::string> args = {
            "--report",       "List Visits", "--db",    db,         "--date", date,     "--web",
            "http://portal/", "--list",      "Tasks",   "--folder", "",       "--type", "3",
            "--farm",         farm_,         "--quiet", "--init-db"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        if (pg_) {
            for (const auto& r : pg_->Query(kRowsQuery)) {
                rows.push_back(r[0].value_or(""));
            }
        } else {
            rows = SqliteColumn(db_, kRowsQuery);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // For each case of a table: a new database (the server's emptied) and
    // an empty folder of logs.
    void Afresh(const std::string& name) {
        if (pg_) {
            pg_->Execute("DROP TABLE IF EXISTS \"tblList_Accessed_Items\", kolve_imported_logs");
        } else {
            db_ = dir_ / (name + ".db");
        }
        fs::remove_all(logs_);
        fs::create_directory(logs_);
    }
    // How many rows carry that date.
    std::string RowsDated(const std::string& date) const {
        const std::string query =
            "SELECT count(*) FROM \"tblList_Accessed_Items\" WHERE \"Accessed Date\" = '" + date +
            "'";
        return pg_ ? pg_->Query(query).at(0).at(0).value_or("") : SqliteColumn(db_, query).at(0);
    }
    long long Count() const {
        return pg_ ? pg_->Count("tblList_Accessed_Items")
                   : SqliteCount(db_, "tblList_Accessed_Items");
    }
    // The rows a clean import of these files gives, into SQLite: of copies,
    // which the run does not hold locked while it imports the files.
    std::vector<std::string> Clean(const std::vector<std::string>& files) {
        const std::string db = dir_ / ("clean" + std::to_string(++cleans_) + ".db");
        std::vector<std::string> copies;
        for (const std::string& file : files) {
            copies.push_back(dir_ / ("copy" + std::to_string(++cleans_) + ".log"));
            fs::copy_file(file, copies.back());
        }
        const ToolResult r = RunTool("kolve-import", Args(db, copies));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> rows = SqliteColumn(db, kRowsQuery);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The rows of a clean import of these bytes as one log.
    std::size_t CleanCount(const std::string& bytes) {
        const std::string file = dir_ / ("part" + std::to_string(++cleans_) + ".log");
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return Clean({file}).size();
    }
    // Waits until the followed database holds that many rows (the run has
    // imported so far), or says how many it holds.
    ::testing::AssertionResult Reaches(std::size_t rows, const Running& run) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        long long now = -1;
        while (std::chrono::steady_clock::now() < end) {
            now = Count();
            if (now >= static_cast<long long>(rows)) {
                return now == static_cast<long long>(rows)
                           ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << now << " rows, not " << rows;
            }
            std::this_thread::sleep_for(20ms);
        }
        return ::testing::AssertionFailure() << now << " rows, not " << rows << "\n" << run.Err();
    }

    TempFolder dir_{"follow"};
    std::string logs_ = dir_ / "logs";
    std::string db_;
    std::unique_ptr<PostgresDatabase> pg_;
    std::string farm_;
    int cleans_ = 0;
};

TEST_P(Follow, EntriesWrittenOneByOneAndRotatedAreStoredOnce) {
    const Log a(dir_ / "a.log", 100, 21);
    const Log b(dir_ / "b.log", 50, 22);
    const std::string live = logs_ + "/usage.log";
    const std::string rotated = logs_ + "/usage.log.1";
    // A few entries: a log far shorter than its identity's 64 KiB, which
    // each import finds longer.
    std::size_t next = 3;
    Append(live, a.Span(0, next));
    Running run(Args(db_, {"--follow", logs_}), dir_.Path());
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, next)), run));

    // One entry at a time, some while an import runs.
    for (const std::size_t stop = next + 40; next < stop; ++next) {
        Append(live, a.Span(next, next + 1));
        std::this_thread::sleep_for(next % 4 == 0 ? 120ms : 5ms);
    }
    // Entries written in two pieces, imported between them: what comes
    // before is stored, the first piece waits. Cut inside the header, and
    // after it.
    for (const std::size_t cut : {std::size_t{20}, std::size_t{0}}) {
        const std::string split = a.Span(next + 10, next + 11);
        const std::size_t at = cut != 0 ? cut : split.size() / 2;
        Append(live, a.Span(next, next + 10) + split.substr(0, at));
        next += 10;
        ASSERT_TRUE(Reaches(CleanCount(a.Span(0, next)), run)) << "cut at " << at;
        Append(live, split.substr(at));
        ++next;
        ASSERT_TRUE(Reaches(CleanCount(a.Span(0, next)), run)) << "cut at " << at;
    }

    // Rotation: the writer ends the old log, a new one is made under the name.
    fs::rename(live, rotated);
    Append(rotated, a.Span(next, next + 5));
    std::size_t nextB = 1;
    Append(live, b.Span(0, nextB));
    for (const std::size_t stop = nextB + 30; nextB < stop; ++nextB) {
        Append(live, b.Span(nextB, nextB + 1));
        std::this_thread::sleep_for(nextB % 5 == 0 ? 100ms : 5ms);
    }
    const std::vector<std::string> clean = Clean({rotated, live});
    ASSERT_TRUE(Reaches(clean.size(), run));

    const ToolResult r = run.Stop(SIGTERM);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows, clean);
    EXPECT_EQ(r.RowsSaid(), rows.size()) << r.out;
}

// Logs rotated while no run followed them: at the next start, a rotated
// log whose import is unfinished is imported to its end, with the date that
// import began with, and again when it is written to (a server's last
// writes to the renamed file); one never imported is left alone. The first
// part went in by --follow, or by a run without it; the next start has the
// same date, or the next day's.
TEST_P(Follow, ALogRotatedWhileStoppedIsImportedToItsEndAtTheNextStart) {
    const Log a(dir_ / "a.log", 60, 27);
    const Log b(dir_ / "b.log", 20, 28);
    const Log other(dir_ / "other.log", 10, 29);
    const std::string live = logs_ + "/usage.log";
    const struct {
        bool followed;
        const char* rotatedName;
        const char* nextDate;
    } cases[] = {{true, "usage.log.1", "2026-12-22"}, {false, "usage.log-20270102", "2026-12-23"}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotatedName);
        Afresh("rotated" + std::to_string(++round));
        const std::string rotated = logs_ + "/" + c.rotatedName;
        const std::string unknown = logs_ + "/other.log.1";

        Append(live, a.Span(0, 20));
        std::uint64_t said = 0;
        if (c.followed) {
            Running first(Args(db_, {"--follow", logs_}), dir_.Path());
            ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 20)), first));
            const ToolResult r = first.Stop(SIGTERM);
            ASSERT_EQ(r.status, 0) << r.err;
            said += r.RowsSaid();
        } else {
            const ToolResult r = RunTool("kolve-import", Args(db_, {live}));
            ASSERT_EQ(r.status, 0) << r.err;
            said += static_cast<std::uint64_t>(Count());  // one log's run has no such lines
        }
        // Stopped: more is written, the log rotates, a new one begins.
        Append(live, a.Span(20, 40));
        fs::rename(live, rotated);
        Append(live, b.Span(0, 20));
        Append(unknown, other.bytes);

        const std::vector<std::string> clean = Clean({rotated, live});
        const std::size_t newRows = Clean({live}).size();
        Running next(Args(db_, {"--follow", logs_}, c.nextDate), dir_.Path());
        ASSERT_TRUE(Reaches(clean.size(), next));
        Append(rotated, a.Span(40, 60));
        const std::vector<std::string> whole = Clean({rotated, live});
        ASSERT_TRUE(Reaches(whole.size(), next));
        ToolResult r = next.Stop(SIGTERM);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Rows(), whole);
        said += r.RowsSaid();
        EXPECT_EQ(r.out.find(unknown), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("goes in with the date 2026-12-22") != std::string::npos,
                  c.nextDate != std::string("2026-12-22"))
            << r.err;
        EXPECT_EQ(RowsDated(c.nextDate),
                  std::to_string(c.nextDate == std::string("2026-12-22") ? whole.size() : newRows));

        // Nothing is left for the start after.
        Running last(Args(db_, {"--follow", logs_}, c.nextDate), dir_.Path());
        std::this_thread::sleep_for(600ms);
        r = last.Stop(SIGTERM);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Rows(), whole);
        said += r.RowsSaid();
        EXPECT_EQ(said, whole.size());
    }
}

// A copytruncate rotation while the run goes on: entries written just before
// the copy are in the copy only (the live log is cut before the run's next
// import), and the copy is taken up at once; the cut log starts anew.
TEST_P(Follow, ACopytruncateRotationDuringTheRunLosesAndDoublesNothing) {
    const Log a(dir_ / "a.log", 40, 33);
    const Log b(dir_ / "b.log", 20, 34);
    const std::string live = logs_ + "/usage.log";
    const std::string copy = logs_ + "/usage.log.1";
    Append(live, a.Span(0, 20));
    Running run(Args(db_, {"--follow", logs_}), dir_.Path());
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 20)), run));
    Append(live, a.Span(20, 40));
    CopyTruncate(live, copy);
    Append(live, b.Span(0, 20));
    const std::vector<std::string> clean = Clean({copy, live});
    ASSERT_TRUE(Reaches(clean.size(), run));
    const ToolResult r = run.Stop(SIGTERM);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Rows(), clean);
    EXPECT_EQ(r.RowsSaid(), clean.size()) << r.out;
}

// A run started on a later day (a reboot before the rotation) goes on with
// the live log under the date its import began with: under the new date the
// whole log would be a new import, its rows twice. Grown while stopped or
// not, and written to after the start.
TEST_P(Follow, ARestartOnALaterDayGoesOnWithTheDateTheLogBeganWith) {
    const Log a(dir_ / "a.log", 60, 31);
    const Log fresh(dir_ / "fresh.log", 10, 32);
    const std::string live = logs_ + "/usage.log";
    int round = 0;
    for (const bool grown : {true, false}) {
        SCOPED_TRACE(grown ? "grown while stopped" : "not grown");
        Afresh("later" + std::to_string(++round));
        Append(live, a.Span(0, 20));
        Running first(Args(db_, {"--follow", logs_}), dir_.Path());
        ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 20)), first));
        ToolResult r = first.Stop(SIGTERM);
        ASSERT_EQ(r.status, 0) << r.err;
        std::uint64_t said = r.RowsSaid();
        if (grown) {
            Append(live, a.Span(20, 40));
        }

        Running next(Args(db_, {"--follow", logs_}, "2026-12-23"), dir_.Path());
        ASSERT_TRUE(Reaches(CleanCount(a.Span(0, grown ? 40 : 20)), next));
        Append(live, a.Span(grown ? 40 : 20, 60));
        ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 60)), next));
        // A log that begins in this run has the run's date.
        Append(logs_ + "/usage2.log", fresh.bytes);
        const std::vector<std::string> clean = Clean({live, logs_ + "/usage2.log"});
        ASSERT_TRUE(Reaches(clean.size(), next));
        r = next.Stop(SIGTERM);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Rows(), clean);
        said += r.RowsSaid();
        EXPECT_EQ(said, clean.size());
        EXPECT_NE(r.err.find(grown ? "its rest goes in with the date 2026-12-22"
                                   : "its rows go in with the date 2026-12-22"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(RowsDated("2026-12-23"), std::to_string(Clean({logs_ + "/usage2.log"}).size()));
    }
}

// Restarted on a later day, then a copytruncate rotation: the cut live log
// holds a new log, begun in this run, whose rows take the run's date.
TEST_P(Follow, ACopytruncatedLogAfterALaterDayRestartTakesTheRunsDate) {
    const Log a(dir_ / "a.log", 40, 41);
    const Log b(dir_ / "b.log", 20, 42);
    const std::string live = logs_ + "/usage.log";
    const std::string copy = logs_ + "/usage.log.1";
    Append(live, a.Span(0, 20));
    Running first(Args(db_, {"--follow", logs_}), dir_.Path());
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 20)), first));
    ASSERT_EQ(first.Stop(SIGTERM).status, 0);
    Running next(Args(db_, {"--follow", logs_}, "2026-12-23"), dir_.Path());
    std::this_thread::sleep_for(600ms);
    Append(live, a.Span(20, 40));
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 40)), next));
    CopyTruncate(live, copy);
    Append(live, b.Span(0, 20));
    const std::size_t fresh = CleanCount(b.Span(0, 20));
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 40)) + fresh, next));
    const ToolResult r = next.Stop(SIGTERM);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RowsDated("2026-12-23"), std::to_string(fresh)) << r.err;
}

// A whole entry that is malformed is a failure, said once: that log is
// followed no further, the others still are, and the run still ends with 0.
// A result line the run cannot write (a full disk): said once, the rows
// stored all the same, and the stop is status 1, not 0.
TEST_P(Follow, AResultLineThatCannotBeWrittenFailsTheRun) {
    const Log a(dir_ / "a.log", 100, 26);
    const std::string live = logs_ + "/usage.log";
    Append(live, a.Span(0, 50));
    Running run(Args(db_, {"--follow", logs_}), dir_.Path(), /*outputFull=*/true);
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 50)), run));
    Append(live, a.Span(50, 100));
    ASSERT_TRUE(Reaches(CleanCount(a.Span(0, 100)), run));
    const ToolResult r = run.Stop(SIGTERM);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string said =
        "kolve-import: cannot write the standard output: No space left on device\n";
    const std::size_t first = r.err.find(said);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << r.err;
}

TEST_P(Follow, ABadEntryEndsThatLogOnly) {
    const Log a(dir_ / "a.log", 400, 24);
    const Log b(dir_ / "b.log", 400, 25);
    const std::string bad = logs_ + "/a.log";
    const std::string good = logs_ + "/b.log";
    const std::size_t firstA = 300;
    const std::size_t firstB = 300;
    Append(bad, a.Span(0, firstA));
    Append(good, b.Span(0, firstB));
    Running run(Args(db_, {"--follow", logs_}), dir_.Path());
    const std::size_t before = CleanCount(a.Span(0, firstA));
    ASSERT_TRUE(Reaches(before + CleanCount(b.Span(0, firstB)), run));

    std::string broken = a.Span(firstA, firstA + 1);
    broken[36] = 'x';  // no CR after the header: -11
    Append(bad, broken + a.Span(firstA + 1, firstA + 20));
    Append(good, b.Span(firstB, firstB + 20));
    const std::vector<std::string> clean = Clean({good});
    ASSERT_TRUE(Reaches(before + clean.size(), run));
    Append(bad, a.Span(firstA + 20, firstA + 40));
    Append(good, b.Span(firstB + 20, firstB + 40));
    const std::size_t goodRows = Clean({good}).size();
    ASSERT_TRUE(Reaches(before + goodRows, run));

    const ToolResult r = run.Stop(SIGTERM);
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t failures = 0;
    for (const std::string& line : r.OutLines()) {
        failures += line.starts_with(bad + "\t-11\t") ? 1 : 0;
    }
    EXPECT_EQ(failures, 1u) << r.out;
    EXPECT_NE(r.err.find("not followed further"), std::string::npos) << r.err;
    EXPECT_EQ(r.RowsSaid(), Rows().size()) << r.out;
}

// A stop during the first import or while idle: exit 0, and what was
// stored is whole (a rerun takes the rest, nothing twice).
TEST_P(Follow, SigtermOrCtrlCEndsTheRunWithEveryStoredRowOnce) {
    // Long enough that a stop at once comes during the first import.
    const Log a(dir_ / "a.log", 100000, 23);
    const std::string live = logs_ + "/usage.log";
    Append(live, a.bytes);
    const std::vector<std::string> clean = Clean({live});
    int runs = 0;
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const bool idle : {false, true}) {
            SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                         (idle ? " while idle" : " during the first import"));
            if (pg_) {
                pg_->Execute(
                    "DROP TABLE IF EXISTS \"tblList_Accessed_Items\", kolve_imported_logs");
            } else {
                db_ = dir_ / ("stopped" + std::to_string(++runs) + ".db");
            }
            Running run(Args(db_, {"--follow", live}), dir_.Path());
            // Made its tables (Count is -1 before): it has started and takes
            // signals as requests to stop. Idle: every row stored.
            const long long until = idle ? static_cast<long long>(clean.size()) : 0;
            const auto end = std::chrono::steady_clock::now() + 60s;
            while (Count() < until && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(1ms);
            }
            const ToolResult r = run.Stop(signal);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.RowsSaid(), static_cast<std::uint64_t>(Count())) << r.out;
            const ToolResult rerun = RunTool("kolve-import", Args(db_, {live}));
            EXPECT_EQ(rerun.status, 0) << rerun.err;
            EXPECT_EQ(Rows(), clean);
        }
    }
}

// Nothing more can be written to a folder that is gone: the run says so
// and ends with status 1, what it stored staying stored.
TEST_P(Follow, TheFolderGoneEndsTheRun) {
    const Log a(dir_ / "a.log", 50, 26);
    Append(logs_ + "/usage.log", a.bytes);
    const std::size_t rows = CleanCount(a.bytes);
    Running run(Args(db_, {"--follow", logs_}), dir_.Path());
    ASSERT_TRUE(Reaches(rows, run));
    fs::remove_all(logs_);
    const ToolResult r = run.Wait();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("is gone"), std::string::npos) << r.err;
    EXPECT_EQ(r.RowsSaid(), static_cast<std::uint64_t>(Count())) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, Follow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// A bad entry the import met is taken for one still being written, or not,
// from its code and what the file holds at its start now: the import saw at
// least as much as there was before it, maybe more, so the entry may be whole
// by now (the case a size taken before the import got wrong).
TEST(FollowCutEntries, AnEntryStillBeingWrittenOrWholeSinceIsNotAFailure) {
    TempFolder dir("follow-cut");
    const Log source(dir / "source.log", 2, 3);
    const std::string first = source.Span(0, 1);
    const std::string entry = source.Span(1, 2);
    auto changed = [&](std::size_t at, char to) {
        std::string bytes = entry;
        bytes[at] = to;
        return bytes;
    };
    const std::int32_t kTooLong = -10, kNoCr = -11, kNoLf = -12, kMismatch = -13;
    const struct {
        const char* what;
        std::string written;  // of the entry after the first
        std::int32_t result;
        bool cut;
    } cases[] = {
        {"part of the header", entry.substr(0, 20), kMismatch, true},
        {"the header", entry.substr(0, 36), kMismatch, true},
        {"the header and CR", entry.substr(0, 37), kNoLf, true},
        {"half of it", entry.substr(0, entry.size() / 2), kMismatch, true},
        {"all of it, since the import", entry, kMismatch, true},
        {"all of it, its LF read before", entry, kNoLf, true},
        {"lengths that disagree", changed(6, char(entry[6] + 1)), kMismatch, false},
        {"no CR", changed(36, 'x'), kNoCr, false},
        {"no LF", changed(37, 'x'), kNoLf, false},
        {"no LF, read as a mismatch", changed(37, 'x'), kMismatch, false},
        {"too long", entry, kTooLong, false},
        {"nothing at all", "", kMismatch, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir / "usage.log";
        fs::remove(path);
        Append(path, first + c.written);
        EXPECT_EQ(KolveImport::EntryCutShort(path, first.size(), c.result), c.cut) << c.what;
    }
    // Nothing at all there: the log was cut back under the import.
    const std::string path = dir / "usage.log";
    EXPECT_TRUE(KolveImport::LogEndsBy(path, first.size()));
    EXPECT_FALSE(KolveImport::LogEndsBy(path, first.size() - 1));
    EXPECT_TRUE(KolveImport::LogEndsBy(dir / "gone.log", 0));
}

// The names a rotation gives a followed log, and names it does not.
TEST(FollowRotatedNames, NumberedAndDatedSuffixesOfAFollowedName) {
    const auto isLog = [](std::string_view name) { return name.ends_with(".log"); };
    const auto isCurrent = [](std::string_view name) { return name == "usage-1"; };
    const struct {
        const char* name;
        bool rotated;
    } cases[] = {
        {"usage.log.1", true},
        {"usage.log.12", true},
        {"usage.log-20270102", true},
        {"usage.log-2027-01-02", true},
        {"usage.log_20270102.3", true},
        {"usage.log", false},
        {"usage.log.2.gz", false},
        {"usage.log.old", false},
        {"usage.log.", false},
        {"usage.log1", false},
        {".1", false},
        {"usage.txt.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KolveImport::IsRotatedName(c.name, isLog), c.rotated) << c.name;
    }
    // A followed name that ends in digits itself.
    EXPECT_TRUE(KolveImport::IsRotatedName("usage-1.1", isCurrent));
    EXPECT_FALSE(KolveImport::IsRotatedName("usage-1", isCurrent));
}

TEST(FollowOptions, OneLogOrFolderAndNoForcedImports) {
    TempFolder dir("follow-options");
    const std::vector<std::string> base = {
        "--report",      "List Visits", "--db", dir / "r.db", "--date", "d",      "--web",
        "http://portal", "--list",      "",     "--folder",   "",       "--type", "3",
        "--follow"};
    const struct {
        std::vector<std::string> more;
        const char* said;
    } cases[] = {
        {{dir / "a.log", dir / "b.log"}, "--follow takes one log or one folder"},
        {{"--force", dir / "a.log"}, "--follow cannot be used with --force"},
        {{"--jobs", "2", dir / "a.log"}, "--follow cannot be used with --jobs"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.more.begin(), c.more.end());
        const ToolResult r = RunTool("kolve-import", args);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

}  // namespace
