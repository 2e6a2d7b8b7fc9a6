// Whatever stops an import, every log entry becomes a row exactly once: the
// rows after the faults and the reruns equal a clean import's, as a multiset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <UsageLogGenerator.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "FaultSupport.h"
#include "ToolRunner.h"

extern char** environ;

namespace fs = std::filesystem;
namespace Gen = UsageLogGen;
using namespace import_tools_test;

namespace {

struct Target {
    std::string db;  // as given to --db
    std::unique_ptr<PostgresDatabase> pg;
    bool OnServer() const { return db.starts_with("postgresql://"); }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        if (OnServer()) {
            for (const auto& r : kolve_test::QueryServer(db, kRowsQuery)) {
                rows.push_back(r[0].value_or(""));
            }
        } else {
            rows = SqliteColumn(db, kRowsQuery);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Rows, 0 while the table is not made yet.
    std::size_t RowCount() const {
        if (!OnServer() && fs::exists(db)) {
            // A killed import's journal is rolled back by a writer, not a reader.
            RunSqliteScript(db, "SELECT count(*) FROM sqlite_master");
        }
        try {
            return Rows().size();
        } catch (const std::exception&) {
            return 0;
        }
    }
    // What a query on the target gives, first column of the first row.
    std::string One(const std::string& sql) const {
        return OnServer() ? kolve_test::QueryServer(db, sql).at(0).at(0).value_or("")
                          : SqliteColumn(db, sql).at(0);
    }
    // The bytes the rows take: the SQLite file, or the server's table.
    std::uint64_t Bytes() const {
        if (OnServer()) {
            return std::stoull(*kolve_test::QueryServer(
                                    db, "SELECT pg_relation_size('\"tblList_Accessed_Items\"')")
                                    .at(0)
                                    .at(0));
        }
        return fs::file_size(db);
    }
};

class ExactlyOnce : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        if (GetParam() && PostgresDatabase::ServerUri().empty()) {
            GTEST_SKIP() << "KOLVE_PG_URI not set";
        }
        farm_ = dir_ / "farm.json";
        Gen::WriteFarmFile(farm_);
    }
    Target NewTarget(const std::string& name) {
        Target t;
        if (GetParam()) {
            t.pg = std::make_unique<PostgresDatabase>("exactly_once");
            t.db = t.pg->Uri();
        } else {
            t.db = dir_ / (name + std::to_string(++databases_) + ".db");
        }
        return t;
    }
    std::vector<std::string> Args(const Target& t, std::vector<std::string> logs) const {
        std::vector<std::string> args = {
            "--report",       "List Visits", "--db",    t.db,       "--date", "2026-12-22", "--web",
            "http://portal/", "--list",      "Tasks",   "--folder", "",       "--type",     "3",
            "--farm",         farm_,         "--quiet", "--init-db"};
        args.insert(args.end(), logs.begin(), logs.end());
        return args;
    }
    // The rows a clean, single import of these logs gives, and their bytes.
    std::vector<std::string> Clean(const std::vector<std::string>& logs,
                                   std::uint64_t* bytes = nullptr) {
        Target clean = NewTarget("clean");
        const ToolResult r = RunTool("kolve-import", Args(clean, logs));
        EXPECT_EQ(r.status, 0) << r.err;
        if (bytes != nullptr) {
            *bytes = clean.Bytes();
        }
        return clean.Rows();
    }
    // A server of this test's own, started at the first need; nullptr when
    // none can be started.
    const PrivateServer* Server() {
        if (!server_) {
            server_ = std::make_unique<PrivateServer>(dir_.Path());
            if (!server_->Running()) {
                std::cout << "[ SKIPPED  ] the cases of a server of their own: none starts\n";
            }
        }
        return server_->Running() ? server_.get() : nullptr;
    }
    // A tmpfs of that size on a fresh folder; nullptr when it cannot be mounted.
    SmallFileSystem* Small(std::uint64_t bytes) {
        const std::string folder = dir_ / ("small" + std::to_string(++databases_));
        fs::create_directory(folder);
        small_.push_back(std::make_unique<SmallFileSystem>(folder, bytes));
        if (!small_.back()->Mounted()) {
            std::cout << "[ SKIPPED  ] a full file system: no tmpfs can be mounted here ("
                      << small_.back()->Error() << ")\n";
            return nullptr;
        }
        small_.back()->GiveToServerUser();
        return small_.back().get();
    }
    // An import that fails part-way: it says how many rows it stored, and
    // those are the rows the target holds.
    void ExpectStoppedWithTheStoredCount(const ToolResult& r, const Target& target,
                                         std::size_t all) {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "0\n") << r.err;
        const std::size_t stored = target.Rows().size();
        EXPECT_LT(stored, all);
        EXPECT_NE(
            r.err.find(" " + std::to_string(stored) + " rows added before the failure are stored"),
            std::string::npos)
            << r.err;
    }
    // A run that ends by itself, not quiet: the rows its summary says it
    // added are the rows it added.
    ToolResult Counted(const Target& target, std::vector<std::string> args) {
        args.erase(std::find(args.begin(), args.end(), "--quiet"));
        const std::size_t before = target.RowCount();
        const ToolResult r = RunTool("kolve-import", args);
        EXPECT_EQ(RowsSaidIn(r.err), target.RowCount() - before) << r.err;
        return r;
    }
    // The rows the summaries and explanations of a run's standard error say
    // are stored.
    static std::uint64_t RowsSaidIn(const std::string& err) {
        // "result 1, N rows added", or a failure's "result 0: ...; N rows added"
        static const std::regex said(": result -?[0-9]+(?:, |: .*; )([0-9]+) rows added");
        std::uint64_t rows = 0;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, said)) {
                rows += std::stoull(m[1]);
            }
        }
        return rows;
    }
    // Lets the import run in short steps, looked at while it is frozen, until
    // a batch is stored; leaves it frozen. False when none was stored.
    bool FreezeOnceStored(pid_t pid, const Target& target) {
        const std::string count = "SELECT count(*) FROM \"tblList_Accessed_Items\"";
        for (int i = 0; i < 20000; ++i) {
            ::kill(pid, SIGSTOP);
            try {
                if (target.One(count) != "0") {
                    return true;
                }
            } catch (const std::exception&) {
                // not made yet, or locked by the frozen import
            }
            ::kill(pid, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Its standard error goes to errFile when one is named.
    pid_t Start(const std::vector<std::string>& args, const std::string& errFile = "") const {
        std::vector<std::string> all = {ToolPath("kolve-import").string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2,
                                         errFile.empty() ? "/dev/null" : errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    TempFolder dir_{"exactly-once"};
    int databases_ = 0;
    std::string farm_;
    // Gone before the folder: the server first, then the mounts in it.
    std::vector<std::unique_ptr<SmallFileSystem>> small_;
    std::unique_ptr<PrivateServer> server_;
};

void CopyPrefix(const std::string& from, const std::string& to, std::uintmax_t bytes) {
    std::ifstream in(from, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    std::ofstream(to, std::ios::binary | std::ios::trunc).write(data.data(), in.gcount());
}

// Where each entry of a log ends.
std::vector<std::uint64_t> EntryEnds(const std::string& log) {
    std::ifstream in(log, std::ios::binary);
    const std::string d(std::istreambuf_iterator<char>(in), {});
    std::vector<std::uint64_t> ends;
    for (std::size_t at = 0; at + 8 <= d.size();) {
        const std::size_t length = static_cast<unsigned char>(d[at + 6]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(d[at + 7]))
                                       << 8;
        if (length == 0) {
            break;
        }
        at += length;
        ends.push_back(at);
    }
    return ends;
}

// Another program holding the database locked for a while, from another
// connection: SQLite's exclusive lock of the file, or a server's lock of the
// ledger's table.
class Holder {
  public:
    Holder(const Target& target, std::chrono::milliseconds hold) {
        std::promise<void> taken;
        std::future<void> ready = taken.get_future();
        thread_ = std::thread([db = target.db, server = target.OnServer(), hold,
                               taken = std::move(taken)]() mutable {
            if (server) {
                PGconn* c = PQconnectdb(db.c_str());
                PQclear(
                    PQexec(c, "BEGIN; LOCK TABLE kolve_imported_logs IN ACCESS EXCLUSIVE MODE"));
                taken.set_value();
                std::this_thread::sleep_for(hold);
                PQclear(PQexec(c, "COMMIT"));
                PQfinish(c);
            } else {
                sqlite3* c = nullptr;
                sqlite3_open(db.c_str(), &c);
                sqlite3_busy_timeout(c, 5000);
                if (sqlite3_exec(c, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
                    ADD_FAILURE() << "cannot hold " << db << ": " << sqlite3_errmsg(c);
                }
                taken.set_value();
                std::this_thread::sleep_for(hold);
                sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close(c);
            }
        });
        ready.wait();
    }
    ~Holder() { thread_.join(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

  private:
    std::thread thread_;
};

TEST_P(ExactlyOnce, FaultsThenRerunsStoreEveryRowOnce) {
    const std::string log = dir_ / "day.log";
    Gen::Generator({120000, 7, {}}).WriteFile(log);
    std::uint64_t cleanBytes = 0;
    const std::vector<std::string> clean = Clean({log}, &cleanBytes);
    ASSERT_FALSE(clean.empty());

    using Rerun = std::optional<std::vector<std::string>>;  // nothing: the case cannot run here
    struct Case {
        const char* name;
        // Leaves the target part-way; returns the logs to rerun.
        std::function<Rerun(ExactlyOnce&, Target&)> fault;
    };
    const Case cases[] = {
        {"killed early, then rerun",
         [&](ExactlyOnce& t, Target& target) {
             const pid_t pid = t.Start(t.Args(target, {log}));
             std::this_thread::sleep_for(std::chrono::milliseconds(60));
             ::kill(pid, SIGKILL);
             ::waitpid(pid, nullptr, 0);
             return std::vector<std::string>{log};
         }},
        {"killed once a batch is stored, then rerun",
         [&](ExactlyOnce& t, Target& target) {
             const pid_t pid = t.Start(t.Args(target, {log}));
             EXPECT_TRUE(t.FreezeOnceStored(pid, target));
             ::kill(pid, SIGKILL);
             ::waitpid(pid, nullptr, 0);
             return std::vector<std::string>{log};
         }},
        {"a growing log imported twice",
         [&](ExactlyOnce& t, Target& target) {
             const std::string growing = t.dir_ / "growing.log";
             CopyPrefix(log, growing, fs::file_size(log) / 2 + 17);
             RunTool("kolve-import", t.Args(target, {growing}));
             fs::copy_file(log, growing, fs::copy_options::overwrite_existing);
             return std::vector<std::string>{growing};
         }},
        {"a name that is not UTF-8, imported twice",
         [&](ExactlyOnce& t, Target& target) {
             const std::string odd = t.dir_ / "d\xff\xfe.log";
             fs::copy_file(log, odd, fs::copy_options::overwrite_existing);
             EXPECT_EQ(RunTool("kolve-import", t.Args(target, {odd})).status, 0);
             return std::vector<std::string>{odd};
         }},
        {"two importers at once",
         [&](ExactlyOnce& t, Target& target) {
             const pid_t a = t.Start(t.Args(target, {log}));
             const pid_t b = t.Start(t.Args(target, {log}));
             int sa = 0, sb = 0;
             ::waitpid(a, &sa, 0);
             ::waitpid(b, &sb, 0);
             EXPECT_EQ(WEXITSTATUS(sa), 0);
             EXPECT_EQ(WEXITSTATUS(sb), 0);
             return std::vector<std::string>{log};
         }},
        {"a half-written last entry, completed later",
         [&](ExactlyOnce& t, Target& target) {
             // Fewer bytes of the last entry than its header: the walk's end.
             const std::string half = t.dir_ / "half.log";
             const std::vector<std::uint64_t> ends = EntryEnds(log);
             CopyPrefix(log, half, ends[ends.size() / 2] + 20);
             EXPECT_EQ(t.Counted(target, t.Args(target, {half})).out, "1\n");
             fs::copy_file(log, half, fs::copy_options::overwrite_existing);
             return std::vector<std::string>{half};
         }},
        {"a log under 64 KiB grown ten times",
         [&](ExactlyOnce& t, Target& target) {
             const std::string small = t.dir_ / "small.log";
             for (std::uint64_t i = 1; i <= 10; ++i) {
                 CopyPrefix(log, small, 5000 * i + 7 * i);
                 t.Counted(target, t.Args(target, {small}));
             }
             fs::copy_file(log, small, fs::copy_options::overwrite_existing);
             return std::vector<std::string>{small};
         }},
        {"a rotated log and a copy of it elsewhere",
         [&](ExactlyOnce& t, Target& target) {
             const fs::path logs = t.dir_ / "rotating";
             fs::create_directories(logs / "elsewhere");
             fs::copy_file(log, logs / "usage.log", fs::copy_options::overwrite_existing);
             EXPECT_EQ(t.Counted(target, t.Args(target, {logs / "usage.log"})).status, 0);
             fs::rename(logs / "usage.log", logs / "usage.log.1");
             fs::copy_file(logs / "usage.log.1", logs / "elsewhere/usage.log",
                           fs::copy_options::overwrite_existing);
             return std::vector<std::string>{logs / "usage.log.1", logs / "elsewhere/usage.log"};
         }},
        {"a database held by another program at the start",
         [&](ExactlyOnce& t, Target& target) {
             RunTool("kolve-import", t.Args(target, {t.dir_ / "none.log"}));
             if (!target.OnServer()) {
                 // No wait at all: the import fails, and nothing is stored.
                 auto args = t.Args(target, {log});
                 args.erase(std::find(args.begin(), args.end(), "--init-db"));
                 args.insert(args.end(), {"--busy-timeout", "0"});
                 ToolResult r;
                 {
                     const Holder held(target, std::chrono::milliseconds(1500));
                     r = RunTool("kolve-import", args);
                 }
                 EXPECT_EQ(r.status, 1);
                 EXPECT_NE(r.err.find("the import cannot be recorded"), std::string::npos) << r.err;
                 EXPECT_EQ(target.RowCount(), 0u);
             }
             // By default it waits, then imports.
             auto args = t.Args(target, {log});
             args.erase(std::find(args.begin(), args.end(), "--quiet"));
             ToolResult r;
             {
                 const Holder held(target, std::chrono::milliseconds(1500));
                 r = RunTool("kolve-import", args);
             }
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_EQ(RowsSaidIn(r.err), target.RowCount());
             return std::vector<std::string>{log};
         }},
        {"a second importer with --no-wait skips the log",
         [&](ExactlyOnce& t, Target& target) {
             const pid_t a = t.Start(t.Args(target, {log}));
             EXPECT_TRUE(t.FreezeOnceStored(a, target));
             auto args = t.Args(target, {log});
             args.push_back("--no-wait");
             const ToolResult b = t.Counted(target, args);
             ::kill(a, SIGCONT);
             int sa = 0;
             ::waitpid(a, &sa, 0);
             EXPECT_EQ(WEXITSTATUS(sa), 0);
             EXPECT_EQ(b.status, 0) << b.err;
             EXPECT_EQ(b.out, "1\n");
             EXPECT_NE(b.err.find("another importer is importing this log; skipped"),
                       std::string::npos)
                 << b.err;
             return std::vector<std::string>{log};
         }},
        {"two importers through two paths of one SQLite file",
         [&](ExactlyOnce& t, Target& target) -> Rerun {
             if (target.OnServer()) {
                 return std::nullopt;
             }
             RunTool("kolve-import", t.Args(target, {t.dir_ / "none.log"}));
             const std::string link = t.dir_ / "link.db";
             fs::remove(link);
             fs::create_symlink(target.db, link);
             Target other;
             other.db = link;
             auto args = [&](const Target& to) {
                 auto a = t.Args(to, {log});
                 a.erase(std::find(a.begin(), a.end(), "--quiet"));
                 return a;
             };
             const std::string errA = t.dir_ / "a.err", errB = t.dir_ / "b.err";
             const pid_t a = t.Start(args(target), errA);
             const pid_t b = t.Start(args(other), errB);
             int sa = 0, sb = 0;
             ::waitpid(a, &sa, 0);
             ::waitpid(b, &sb, 0);
             EXPECT_EQ(WEXITSTATUS(sa), 0);
             EXPECT_EQ(WEXITSTATUS(sb), 0);
             EXPECT_EQ(RowsSaidIn(ReadFile(errA)) + RowsSaidIn(ReadFile(errB)), target.RowCount());
             EXPECT_FALSE(fs::exists(target.db + "-kolve-lock"));
             return std::vector<std::string>{log};
         }},
        {"the lock's session lost while a second importer starts",
         [&](ExactlyOnce& t, Target& target) -> Rerun {
             if (!target.OnServer()) {
                 return std::nullopt;  // a lock file is not lost
             }
             auto args = t.Args(target, {log});
             args.erase(std::find(args.begin(), args.end(), "--quiet"));
             // The second reads a copy: the log's own lock does not stop it.
             const std::string copy = t.dir_ / "copy.log";
             fs::copy_file(log, copy, fs::copy_options::overwrite_existing);
             auto copyArgs = args;
             std::replace(copyArgs.begin(), copyArgs.end(), log, copy);
             const std::string errA = t.dir_ / "a.err", errB = t.dir_ / "b.err";
             const pid_t a = t.Start(args, errA);
             EXPECT_TRUE(t.FreezeOnceStored(a, target));
             const std::string offset = "SELECT max(next_offset) FROM kolve_imported_logs";
             const std::string stored = target.One(offset);
             // Only this database's: the server is shared with tests that run
             // at the same time, and their imports hold such locks too.
             kolve_test::QueryServer(
                 target.db,
                 "SELECT pg_terminate_backend(pid) FROM pg_locks"
                 " WHERE locktype = 'advisory' AND pid <> pg_backend_pid() AND database ="
                 " (SELECT oid FROM pg_database WHERE datname = current_database())");
             // The second takes the lock at once, and goes on from the first's
             // offset; the first goes on only once the second stored a batch.
             const pid_t b = t.Start(copyArgs, errB);
             for (int i = 0; i < 20000 && target.One(offset) == stored; ++i) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             ::kill(a, SIGCONT);
             int sa = 0, sb = 0;
             ::waitpid(a, &sa, 0);
             ::waitpid(b, &sb, 0);
             // One of them finds the other's batch stored (the first, unless it
             // was frozen inside its commit) and says so.
             const std::string saidA = ReadFile(errA), saidB = ReadFile(errB);
             EXPECT_EQ(WEXITSTATUS(sa) + WEXITSTATUS(sb), 1) << saidA << saidB;
             const std::string& lost = WEXITSTATUS(sa) == 1 ? saidA : saidB;
             EXPECT_NE(lost.find("another import of this log is storing it"), std::string::npos)
                 << lost;
             EXPECT_EQ(RowsSaidIn(saidA) + RowsSaidIn(saidB), target.RowCount());
             return std::vector<std::string>{log};
         }},
        {"the connection cut at a batch's COMMIT, its answer lost",
         [&](ExactlyOnce& t, Target& target) -> Rerun {
             if (!target.OnServer()) {
                 return std::nullopt;  // SQLite's commits are answered in the process
             }
             fs::create_directories(t.dir_ / "proxy");
             const CuttingProxy proxy(target.db, t.dir_ / "proxy", "COMMIT; BEGIN; COPY");
             EXPECT_TRUE(proxy.Listening());
             Target through;
             through.db = proxy.Uri();
             // The record tells that the batch is stored: the counts said are exact.
             const ToolResult r = t.Counted(target, t.Args(through, {log}));
             EXPECT_TRUE(proxy.HasCut());
             EXPECT_EQ(r.status, 1) << r.err;
             return std::vector<std::string>{log};
         }},
        {"the server gone at a batch's COMMIT, its answer lost",
         [&](ExactlyOnce& t, Target& target) -> Rerun {
             if (!target.OnServer()) {
                 return std::nullopt;
             }
             fs::create_directories(t.dir_ / "gone");
             const CuttingProxy proxy(target.db, t.dir_ / "gone", "COMMIT; BEGIN; COPY", true);
             Target through;
             through.db = proxy.Uri();
             const ToolResult r = RunTool("kolve-import", t.Args(through, {log}));
             EXPECT_EQ(r.status, 1) << r.err;
             // Nothing can be asked: both counts are said, and the second holds.
             static const std::regex doubt("at least ([0-9]+) rows stored, ([0-9]+) if the last");
             std::smatch m;
             EXPECT_TRUE(std::regex_search(r.err, m, doubt)) << r.err;
             if (!m.empty()) {
                 EXPECT_LT(std::stoull(m[1]), std::stoull(m[2]));
                 EXPECT_EQ(std::stoull(m[2]), target.RowCount());
             }
             return std::vector<std::string>{log};
         }},
        {"a full file system, rerun once space is freed",
         [&](ExactlyOnce& t, Target& target) -> Rerun {
             if (target.pg) {
                 // The table alone on the small file system, by a tablespace of a
                 // server of our own; about two thirds fit.
                 const PrivateServer* server = t.Server();
                 SmallFileSystem* small = server ? t.Small(cleanBytes * 3 / 4) : nullptr;
                 if (small == nullptr) {
                     return std::nullopt;
                 }
                 target.db = server->NewDatabase("filled");
                 target.pg.reset();
                 RunTool("kolve-import", t.Args(target, {t.dir_ / "none.log"}));
                 kolve_test::QueryServer(target.db, "CREATE TABLESPACE small LOCATION '" +
                                                        t.dir_.Path() + "/small" +
                                                        std::to_string(t.databases_) + "'");
                 kolve_test::QueryServer(
                     target.db, "ALTER TABLE \"tblList_Accessed_Items\" SET TABLESPACE small");
                 t.ExpectStoppedWithTheStoredCount(RunTool("kolve-import", t.Args(target, {log})),
                                                   target, clean.size());
                 EXPECT_TRUE(small->Resize(cleanBytes * 4));
                 return std::vector<std::string>{log};
             }
             // The whole database on it; about half fits.
             SmallFileSystem* small = t.Small(cleanBytes / 2);
             if (small == nullptr) {
                 return std::nullopt;
             }
             target.db = t.dir_ / ("small" + std::to_string(t.databases_) + "/full.db");
             const ToolResult r = RunTool("kolve-import", t.Args(target, {log}));
             t.ExpectStoppedWithTheStoredCount(r, target, clean.size());
             EXPECT_NE(r.err.find("full"), std::string::npos) << r.err;
             EXPECT_TRUE(small->Resize(cleanBytes * 4));
             return std::vector<std::string>{log};
         }},
        {"the server stopped mid-import, then the run repeated",
         [&](ExactlyOnce& t, Target& target) -> Rerun {
             const PrivateServer* server = target.pg ? t.Server() : nullptr;
             if (server == nullptr) {
                 return std::nullopt;  // SQLite has no server to lose
             }
             target.db = server->NewDatabase("stopped");
             target.pg.reset();
             const pid_t pid = t.Start(t.Args(target, {log}));
             // Let it run in short steps, looked at while it is frozen, until a
             // batch is stored; the server then goes while the import is under way.
             const std::string count = "SELECT count(*) FROM \"tblList_Accessed_Items\"";
             for (int i = 0; i < 20000; ++i) {
                 ::kill(pid, SIGSTOP);
                 try {
                     if (*kolve_test::QueryServer(target.db, count).at(0).at(0) != "0") {
                         break;
                     }
                 } catch (const std::exception&) {
                     // not created yet
                 }
                 ::kill(pid, SIGCONT);
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             server->Stop();
             ::kill(pid, SIGCONT);
             int status = 0;
             ::waitpid(pid, &status, 0);
             EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
             EXPECT_TRUE(server->Start());
             EXPECT_LT(target.Rows().size(), clean.size());
             return std::vector<std::string>{log};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target = NewTarget("faulty");
        const Rerun rerun = c.fault(*this, target);
        if (!rerun) {
            continue;
        }
        const ToolResult r = Counted(target, Args(target, *rerun));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(target.Rows(), clean);
    }
}

// The same with several logs imported at once, whose batches (into SQLite)
// wait in memory for the file's one writer: a kill or a full disk loses no
// row that the next run does not store, and none is stored twice.
TEST_P(ExactlyOnce, ParallelImportsStoppedThenRerunStoreEveryRowOnce) {
    const fs::path logs = dir_ / "month";
    fs::create_directories(logs);
    for (std::uint64_t day = 1; day <= 3; ++day) {
        Gen::Generator({150000, 20 + day, {}})
            .WriteFile(logs / ("2026-11-0" + std::to_string(day) + ".log"));
    }
    std::uint64_t cleanBytes = 0;
    const std::vector<std::string> clean = Clean({logs}, &cleanBytes);
    ASSERT_FALSE(clean.empty());

    {
        SCOPED_TRACE("killed, then rerun");
        Target target = NewTarget("parallel-killed");
        const pid_t pid = Start(Args(target, {logs, "--jobs", "3"}));
        // Killed once a batch is stored, looked at while the import is frozen.
        const std::string count = "SELECT count(*) FROM \"tblList_Accessed_Items\"";
        for (int i = 0; i < 5000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(pid, SIGSTOP);
            std::string rows = "0";
            try {
                rows = target.OnServer()
                           ? kolve_test::QueryServer(target.db, count).at(0).at(0).value()
                           : SqliteColumn(target.db, count).at(0);
            } catch (const std::exception&) {
                // not made yet, or locked by the frozen import
            }
            if (rows != "0") {
                break;
            }
            ::kill(pid, SIGCONT);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_LT(target.Rows().size(), clean.size());
        const ToolResult r = RunTool("kolve-import", Args(target, {logs, "--jobs", "3"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(target.Rows(), clean);
    }
    if (!GetParam()) {
        SCOPED_TRACE("a full file system, rerun once space is freed");
        SmallFileSystem* small = Small(cleanBytes / 2);
        if (small != nullptr) {
            Target target;
            target.db = dir_ / ("small" + std::to_string(databases_) + "/full.db");
            const ToolResult full = RunTool("kolve-import", Args(target, {logs, "--jobs", "3"}));
            EXPECT_EQ(full.status, 1) << full.err;
            EXPECT_EQ(full.RowsSaid(), target.Rows().size()) << full.out;
            EXPECT_LT(target.Rows().size(), clean.size());
            EXPECT_TRUE(small->Resize(cleanBytes * 4));
            const ToolResult r = RunTool("kolve-import", Args(target, {logs, "--jobs", "3"}));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(target.Rows(), clean);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ExactlyOnce, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// Said is stored: a row the database refuses ends the import there, and
// the count said is the count the table holds.
TEST_P(ExactlyOnce, ARefusedRowEndsTheImportAndTheCountIsTheStoredOne) {
    const std::string log = dir_ / "day.log";
    Gen::Generator({5000, 3, {}}).WriteFile(log);
    Target target = NewTarget("picky");
    ASSERT_EQ(RunTool("kolve-import", Args(target, {dir_ / "none.log"})).status, 1);
    const std::string refuse =
        "DROP TABLE \"tblList_Accessed_Items\"; CREATE TABLE \"tblList_Accessed_Items\" ("
        " id_note TEXT DEFAULT 'kept', \"SiteName\" TEXT, \"ListName\" TEXT, \"Item URL\" TEXT,"
        " \"Accessed By\" TEXT, \"Accessed Date\" TEXT,"
        " \"Accessed Time\" TEXT CHECK (\"Accessed Time\" < '23:00:00'))";
    if (target.pg) {
        target.pg->Execute(refuse);
    } else {
        ASSERT_EQ(RunSqliteScript(target.db, refuse), "");
    }
    auto args = Args(target, {log});
    args.erase(std::find(args.begin(), args.end(), "--init-db"));
    const ToolResult r = RunTool("kolve-import", args);
    EXPECT_EQ(r.out, "0\n");
    const std::vector<std::string> rows = target.Rows();
    EXPECT_NE(r.err.find(std::to_string(rows.size()) + " rows added before the failure are stored"),
              std::string::npos)
        << r.err;
    const std::string defaults =
        "SELECT count(*) FROM \"tblList_Accessed_Items\" WHERE id_note = 'kept'";
    EXPECT_EQ(target.pg ? *target.pg->Query(defaults).at(0).at(0)
                        : SqliteColumn(target.db, defaults).at(0),
              std::to_string(rows.size()));
}

}  // namespace
