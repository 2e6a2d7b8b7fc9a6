// Whatever stops an import, every log entry becomes a row exactly once: the
// rows after the faults and the reruns equal a clean import's, as a multiset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <UsageLogGenerator.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "ToolRunner.h"

extern char** environ;

namespace fs = std::filesystem;
namespace Gen = UsageLogGen;
using namespace import_tools_test;

namespace {

constexpr const char* kRowsQuery =
    "SELECT coalesce(\"SiteName\",'') || '|' || coalesce(\"ListName\",'') || '|' ||"
    " coalesce(\"Item URL\",'') || '|' || coalesce(\"Accessed By\",'') || '|' ||"
    " coalesce(\"Accessed Time\",'') FROM \"tblList_Accessed_Items\"";

struct Target {
    std::string db;  // as given to --db
    std::unique_ptr<PostgresDatabase> pg;
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        if (pg) {
            for (const auto& r : pg->Query(kRowsQuery)) {
                rows.push_back(r[0].value_or(""));
            }
        } else {
            rows = SqliteColumn(db, kRowsQuery);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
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
    // The rows a clean, single import of these logs gives.
    std::vector<std::string> Clean(const std::vector<std::string>& logs) {
        Target clean = NewTarget("clean");
        const ToolResult r = RunTool("kolve-import", Args(clean, logs));
        EXPECT_EQ(r.status, 0) << r.err;
        return clean.Rows();
    }
    pid_t Start(const std::vector<std::string>& args) const {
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
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    TempFolder dir_{"exactly-once"};
    int databases_ = 0;
    std::string farm_;
};

void CopyPrefix(const std::string& from, const std::string& to, std::uintmax_t bytes) {
    std::ifstream in(from, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    std::ofstream(to, std::ios::binary | std::ios::trunc).write(data.data(), in.gcount());
}

TEST_P(ExactlyOnce, FaultsThenRerunsStoreEveryRowOnce) {
    const std::string log = dir_ / "day.log";
    Gen::Generator({120000, 7, {}}).WriteFile(log);
    const std::vector<std::string> clean = Clean({log});
    ASSERT_FALSE(clean.empty());

    struct Case {
        const char* name;
        // Leaves the target part-way; returns the logs to rerun.
        std::function<std::vector<std::string>(ExactlyOnce&, Target&)> fault;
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
        {"killed late, then rerun",
         [&](ExactlyOnce& t, Target& target) {
             const pid_t pid = t.Start(t.Args(target, {log}));
             std::this_thread::sleep_for(std::chrono::milliseconds(250));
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target = NewTarget("faulty");
        const std::vector<std::string> rerun = c.fault(*this, target);
        const ToolResult r = RunTool("kolve-import", Args(target, rerun));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(target.Rows(), clean);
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
