// kolve-import stopped by a signal: each import under way ends with its rows
// stored and said, no log is begun after it, no stray file stays, and the
// exit status is 128+signal; a rerun stores the rest, each row once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <UsageLogGenerator.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ToolRunner.h"

namespace fs = std::filesystem;
namespace Gen = UsageLogGen;
using namespace import_tools_test;
using namespace std::chrono_literals;

namespace {

class Stop : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        if (GetParam()) {
            if (PostgresDatabase::ServerUri().empty()) {
                GTEST_SKIP() << "KOLVE_PG_URI not set";
            }
            pg_ = std::make_unique<PostgresDatabase>("import_stop");
            db_ = pg_->Uri();
        } else {
            db_ = dir_ / "report.db";
        }
        farm_ = dir_ / "farm.json";
        Gen::WriteFarmFile(farm_);
        logs_ = dir_ / "logs";
        fs::create_directories(logs_);
    }

    // count logs of entries each; the rows a whole import of them adds.
    std::uint64_t WriteLogs(std::size_t count, std::uint64_t entries) {
        std::uint64_t rows = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name =
                "2026-10-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".log";
            const Gen::Summary made =
                Gen::Generator({entries, 100 + i, {}}).WriteFile(logs_ / name);
            rows += made.handedOut.ExpectedRows({true, "", "", 3, true});
        }
        return rows;
    }

    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {
            "--report",      "List Visits", "--db",    db_,        "--date", "2026-10-31", "--web",
            "http://portal", "--list",      "",        "--folder", "",       "--type",     "3",
            "--farm",        farm_,         "--quiet", "--init-db"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    long long Rows() const {
        return pg_ ? pg_->Count("tblList_Accessed_Items")
                   : SqliteCount(db_, "tblList_Accessed_Items");
    }

    // Files beside the database that a run left: its lock file, a journal.
    std::vector<std::string> Strays() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with("-kolve-lock") || name.ends_with("-journal") ||
                name.ends_with("-wal")) {
                found.push_back(name);
            }
        }
        return found;
    }

    // Whether an importer holds a log's lock and waits with it for the held
    // records: on a server, a session of this database waits for a table's
    // lock; in a file, a lock is held in the database's lock file (the
    // records' table is made, so no importer takes the schema's lock there).
    bool AnImporterWaitsHoldingALogsLock() const {
        if (pg_) {
            return pg_->Query(
                          "SELECT count(*) FROM pg_locks WHERE NOT granted"
                          " AND locktype = 'relation' AND database ="
                          " (SELECT oid FROM pg_database WHERE datname = current_database())")
                       .at(0)
                       .at(0)
                       .value_or("0") != "0";
        }
        const std::string lockFile = fs::canonical(db_).string() + "-kolve-lock";
        const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;  // not made yet
        }
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(fd);
        return held;
    }

    TempFolder dir_{"import-stop"};
    std::unique_ptr<PostgresDatabase> pg_;
    std::string db_;
    std::string farm_;
    fs::path logs_;
};

TEST_P(Stop, ASignalMidImportStoresWhatItSaysAndARerunTheRest) {
    const std::uint64_t all = WriteLogs(24, 40000);
    struct Case {
        int signal;
        const char* jobs;
    };
    for (const Case c : {Case{SIGINT, "1"}, Case{SIGTERM, "3"}, Case{SIGHUP, "1"}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ", --jobs " + c.jobs);
        if (pg_) {
            pg_->Execute("DROP TABLE IF EXISTS \"tblList_Accessed_Items\", kolve_imported_logs");
        } else {
            fs::remove(db_);
        }
        Running run(Args({"--jobs", c.jobs, logs_}), dir_.Path());
        ASSERT_TRUE(run.Says("\t1\t", 60s)) << run.Err();  // a log is done: the run is under way
        const ToolResult r = run.Stop(c.signal);
        EXPECT_EQ(r.status, 128 + c.signal) << r.err;
        EXPECT_EQ(r.OutLines().size(), 24u) << r.out;
        EXPECT_NE(r.out.find("\t-21\tnot imported: the run was stopped"), std::string::npos)
            << r.out;
        EXPECT_EQ(static_cast<long long>(r.RowsSaid()), Rows()) << r.out;
        EXPECT_EQ(Strays(), std::vector<std::string>{});

        const ToolResult rest = RunTool("kolve-import", Args({"--jobs", c.jobs, logs_}));
        EXPECT_EQ(rest.status, 0) << rest.err;
        EXPECT_EQ(r.RowsSaid() + rest.RowsSaid(), all) << rest.out;
        EXPECT_EQ(Rows(), static_cast<long long>(all));
    }
}

// Holds the import records' table for writing, so that an importer that
// has taken a log's lock waits with it.
class RecordsHeld {
  public:
    RecordsHeld(const std::string& db, bool server) {
        if (server) {
            pg_ = PQconnectdb(db.c_str());
            PGresult* r = PQexec(pg_, "BEGIN; LOCK TABLE kolve_imported_logs IN EXCLUSIVE MODE");
            ok_ = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        } else {
            ok_ = sqlite3_open(db.c_str(), &sqlite_) == SQLITE_OK &&
                  sqlite3_exec(sqlite_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~RecordsHeld() { Release(); }
    bool Held() const { return ok_; }
    void Release() {
        if (pg_ != nullptr) {
            PQfinish(pg_);
            pg_ = nullptr;
        }
        if (sqlite_ != nullptr) {
            sqlite3_close(sqlite_);
            sqlite_ = nullptr;
        }
    }

  private:
    PGconn* pg_ = nullptr;
    sqlite3* sqlite_ = nullptr;
    bool ok_ = false;
};

TEST_P(Stop, ASignalWhileWaitingForAnotherImporterEndsTheWaiterAtOnce) {
    WriteLogs(2, 2000);
    const std::string log = (logs_ / "2026-10-01.log").string();
    // The tables, and the records' table, made by an import of another log.
    ASSERT_EQ(RunTool("kolve-import", Args({(logs_ / "2026-10-02.log").string()})).status, 0);
    const long long before = Rows();
    RecordsHeld held(db_, pg_ != nullptr);
    ASSERT_TRUE(held.Held());
    fs::create_directories(dir_ / "first");
    fs::create_directories(dir_ / "second");
    Running first(Args({"--busy-timeout", "60", log}), dir_ / "first");
    // The second starts only once the first has the log's lock.
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!AnImporterWaitsHoldingALogsLock() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(AnImporterWaitsHoldingALogsLock()) << first.Err();
    Running second(Args({"--busy-timeout", "60", log}), dir_ / "second");
    ASSERT_TRUE(second.Says("waiting for it", 20s)) << second.Err() << first.Err();
    const auto asked = std::chrono::steady_clock::now();
    const ToolResult r = second.Stop(SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_EQ(r.out, "-21\n");
    EXPECT_EQ(Rows(), before);

    held.Release();
    const ToolResult done = first.Wait();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "1\n");
    EXPECT_GT(Rows(), before);
    EXPECT_EQ(Strays(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, Stop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
