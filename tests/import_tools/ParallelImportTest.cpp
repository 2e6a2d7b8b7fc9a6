// Several logs imported at once give what one at a time gives: the same
// rows as a multiset, the same lines in the order of the logs, and each log
// still imported once.
#include <gtest/gtest.h>

#include <UsageLogGenerator.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace fs = std::filesystem;
namespace Gen = UsageLogGen;
using namespace import_tools_test;

namespace {

class ParallelImport : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        if (GetParam() && PostgresDatabase::ServerUri().empty()) {
            GTEST_SKIP() << "KOLVE_PG_URI not set";
        }
        farm_ = dir_ / "farm.json";
        Gen::WriteFarmFile(farm_);
        logs_ = dir_ / "logs";
        fs::create_directories(logs_);
        // Sizes that end at different times, and bad entries part-way:
        // results other than 1 must keep their places and counts too.
        const std::vector<Gen::Options> days = {
            {30000, 1, {}},
            {700, 2, {}},
            {45000, 3, {{Gen::Defect::LengthMismatch, 20000}}},
            {12000, 4, {}},
            {25000, 5, {{Gen::Defect::TooLong, 3}}},
            {9000, 6, {}},
            {38000, 7, {}},
        };
        for (std::size_t i = 0; i < days.size(); ++i) {
            Gen::Generator(days[i]).WriteFile(logs_ /
                                              ("2026-11-0" + std::to_string(i + 1) + ".log"));
        }
        // A copy of a log is the same log: imported once, whichever job
        // reaches it first.
        fs::copy_file(logs_ / "2026-11-01.log", logs_ / "2026-11-08.log");
    }

    struct Target {
        std::string db;  // as given to --db
        std::unique_ptr<PostgresDatabase> pg;
    };
    Target NewTarget(const std::string& name) {
        Target t;
        t.db = dir_ / (name + ".db");
        if (GetParam()) {
            t.pg = std::make_unique<PostgresDatabase>("parallel_import");
            t.db = t.pg->Uri();
        }
        return t;
    }
    struct Run {
        ToolResult result;
        std::vector<std::string> rows;
    };
    Run Import(const Target& target, const std::string& jobs) {
        Run run;
        run.result = RunTool("kolve-import", {"--report", "List Visits",
                                              "--db",     target.db,
                                              "--date",   "2026-11-30",
                                              "--web",    "http://portal",
                                              "--list",   "",
                                              "--folder", "",
                                              "--type",   "3",
                                              "--farm",   farm_,
                                              "--quiet",  "--init-db",
                                              "--jobs",   jobs,
                                              logs_});
        if (target.pg) {
            for (const auto& r : target.pg->Query(kRowsQuery)) {
                run.rows.push_back(r[0].value_or(""));
            }
        } else {
            run.rows = SqliteColumn(target.db, kRowsQuery);
        }
        std::sort(run.rows.begin(), run.rows.end());
        return run;
    }

    TempFolder dir_{"parallel-import"};
    std::string farm_;
    fs::path logs_;
};

TEST_P(ParallelImport, FourJobsGiveWhatOneGives) {
    const Target serial = NewTarget("serial");
    const Target parallel = NewTarget("parallel");
    const Run one = Import(serial, "1");
    const Run four = Import(parallel, "4");
    ASSERT_FALSE(one.rows.empty());
    EXPECT_EQ(one.result.status, 1) << one.result.err;  // two logs have bad entries
    EXPECT_EQ(four.result.status, one.result.status) << four.result.err;
    EXPECT_EQ(four.result.out, one.result.out);
    EXPECT_EQ(four.rows, one.rows);
    EXPECT_NE(four.result.out.find("2026-11-08.log\t1\talready imported"), std::string::npos)
        << four.result.out;

    // Every count printed is what the table holds.
    EXPECT_EQ(four.result.RowsSaid(), four.rows.size()) << four.result.out;

    // Every log was recorded as it was imported (the jobs also made the
    // bookkeeping table at once): a second run adds nothing.
    const Run again = Import(parallel, "4");
    EXPECT_EQ(again.rows, one.rows) << again.result.err;
}

INSTANTIATE_TEST_SUITE_P(Engines, ParallelImport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
