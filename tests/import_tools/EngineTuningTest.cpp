// The settings kolve-import's main gives SQLite before any use of it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <EngineTuning.h>

// Meaningful only in a process of its own, as ctest runs it: the setting
// must come before the engine's first use.
TEST(EngineTuning, SwitchesTheAllocationStatisticsOffOnlyBeforeTheEnginesFirstUse) {
    if (!KolveImport::TuneSqlite()) {
        GTEST_SKIP() << "SQLite was already used in this process; run this test alone";
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (v); INSERT INTO t VALUES (randomblob(4096))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_int64 used = -1, highest = -1;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_EQ(used, 0);
    EXPECT_FALSE(KolveImport::TuneSqlite()) << "the engine is in use: nothing may change";
    sqlite3_close(db);
}
