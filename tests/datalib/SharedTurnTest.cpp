// SQLite record sets write rows in groups into tables that refuse none, and
// connections that share a write turn keep each batch in memory and copy it
// into the file under the turn. What the file then holds must be what
// writing row by row straight into it gives, whatever the table.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestDatabase.h"

using namespace Zorvat::Application::Data;
using datalib_test::Engine;
using datalib_test::TestConnection;
using datalib_test::TestDatabase;

namespace {

using Rows = std::vector<AdoConnection::Row>;

void AddRows(AdoRecordset& rs, int from, int to) {
    for (int n = from; n < to; ++n) {
        rs.AddNew();
        rs.Fields("a") = std::to_string(n);
        rs.Update();
    }
}

class SharedTurnTest : public ::testing::TestWithParam<Engine> {
  protected:
    TestDatabase db_{GetParam()};
};

// Defaults, keys and unique columns behave as they do without a turn: a
// default is the table's, a key is never given twice, and a duplicate is
// refused at its own row.
TEST_P(SharedTurnTest, TablesKeepTheirDefaultsKeysAndUniqueColumns) {
    TestConnection first(db_), second(db_);
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    first.Execute(
        "CREATE TABLE defaulted (a TEXT, b TEXT DEFAULT 'none', c INTEGER NOT NULL DEFAULT 7);"
        "CREATE TABLE keyed (id INTEGER PRIMARY KEY, a TEXT);"
        "CREATE TABLE once (a TEXT UNIQUE)");
    first.SetBatchSize(4);
    second.SetBatchSize(3);

    // Two connections fill one keyed table at once, on two threads.
    {
        AdoRecordset one(first), two(second);
        ASSERT_TRUE(one.Open("SELECT * FROM keyed"));
        ASSERT_TRUE(two.Open("SELECT * FROM keyed"));
        // A batch holds the turn until it is stored: each thread closes its
        // record set, or the other could wait for ever.
        std::thread other([&] {
            AddRows(two, 100, 110);
            two.Close();
        });
        AddRows(one, 0, 10);
        one.Close();
        other.join();
    }
    EXPECT_EQ(first.Query("SELECT count(*), count(DISTINCT id), min(id), max(id) FROM keyed"),
              (Rows{{"20", "20", "1", "20"}}));

    // One connection fills two tables in the same batches.
    {
        AdoRecordset defaulted(first), keyed(first);
        ASSERT_TRUE(defaulted.Open("SELECT * FROM defaulted"));
        ASSERT_TRUE(keyed.Open("SELECT * FROM keyed"));
        for (int n = 0; n < 9; ++n) {
            AddRows(n % 3 ? defaulted : keyed, n, n + 1);
        }
    }
    EXPECT_EQ(first.Query("SELECT count(*) FROM defaulted WHERE b = 'none' AND c = 7"),
              (Rows{{"6"}}));
    EXPECT_EQ(first.Query("SELECT count(*) FROM keyed"), (Rows{{"23"}}));
    second.Close();

    {
        AdoRecordset once(first);
        ASSERT_TRUE(once.Open("SELECT * FROM once"));
        AddRows(once, 0, 5);
        EXPECT_THROW(AddRows(once, 2, 3), DataError);
        AddRows(once, 5, 7);
    }
    EXPECT_EQ(first.Query("SELECT count(*) FROM once"), (Rows{{"7"}}));
}

// A batch that cannot be stored (here the file may not grow) is lost as a
// whole and said to be, whether a group of its rows or its copy into the
// file failed: its rows do not come back with the next batch, and the
// batches before it stay.
TEST_P(SharedTurnTest, ABatchThatCannotBeStoredIsLostWhole) {
    TestConnection connection(db_);
    ASSERT_TRUE(connection.Open());
    connection.Execute("CREATE TABLE t (a TEXT, note TEXT)");
    connection.SetBatchSize(40);
    std::vector<std::uint64_t> told;
    connection.SetCommitHook([&](std::uint64_t rows) -> std::optional<AdoConnection::Statement> {
        told.push_back(rows);
        return std::nullopt;
    });
    AdoRecordset rs(connection);
    ASSERT_TRUE(rs.Open("SELECT * FROM t"));
    AddRows(rs, 0, 40);

    const std::string pages = connection.Query("PRAGMA page_count").at(0).at(0).value();
    connection.Query("PRAGMA max_page_count = " + pages);
    const std::string large(50000, 'x');
    int raised = 0;
    try {
        for (int n = 40; n < 80; ++n) {
            rs.AddNew();
            rs.Fields("a") = std::to_string(n);
            rs.Fields("note") = large;
            rs.Update();
        }
    } catch (const DataError& e) {
        ++raised;
        EXPECT_NE(std::string(e.what()).find("not stored"), std::string::npos) << e.what();
    }
    EXPECT_EQ(raised, 1);
    connection.Query("PRAGMA max_page_count = 1000000");
    AddRows(rs, 80, 85);
    rs.Close();
    EXPECT_EQ(connection.Query("SELECT count(*), count(note) FROM t WHERE CAST(a AS INTEGER) < 40 "
                               "OR CAST(a AS INTEGER) >= 80"),
              (Rows{{"45", "0"}}));
    EXPECT_EQ(connection.Query("SELECT count(*) FROM t"), (Rows{{"45"}}));
    EXPECT_EQ(told, (std::vector<std::uint64_t>{40, 5}));
}

// Large batches go into a table that refuses none while a keyed table of
// the same connection takes its rows one by one in between; then a batch
// whose rows cannot all be stored is lost whole, however many were handed
// on before the failure, and the batches before it stay.
TEST_P(SharedTurnTest, LargeBatchesBesideAKeyedTableAndOneLostWhole) {
    TestConnection connection(db_);
    ASSERT_TRUE(connection.Open());
    connection.Execute(
        "CREATE TABLE t (a TEXT, note TEXT); CREATE TABLE keyed (id INTEGER "
        "PRIMARY KEY, a TEXT)");
    connection.SetBatchSize(5000);
    {
        AdoRecordset grouped(connection), keyed(connection);
        ASSERT_TRUE(grouped.Open("SELECT * FROM t"));
        ASSERT_TRUE(keyed.Open("SELECT * FROM keyed"));
        for (int n = 0; n < 12000; n += 1500) {
            AddRows(grouped, n, n + 1500);
            AddRows(keyed, n, n + 1);
        }
    }
    EXPECT_EQ(connection.Query("SELECT count(*), count(DISTINCT a), sum(CAST(a AS INTEGER)) "
                               "FROM t"),
              (Rows{{"12000", "12000", std::to_string(11999 * 12000 / 2)}}));
    EXPECT_EQ(connection.Query("SELECT count(*) FROM keyed"), (Rows{{"8"}}));

    // Room for 640 KiB more, whatever the file's page size.
    const std::string pages = connection.Query("PRAGMA page_count").at(0).at(0).value();
    const std::string pageSize = connection.Query("PRAGMA page_size").at(0).at(0).value();
    connection.Query("PRAGMA max_page_count = " +
                     std::to_string(std::stoi(pages) + 655360 / std::stoi(pageSize)));
    AdoRecordset rs(connection);
    ASSERT_TRUE(rs.Open("SELECT * FROM t"));
    // The first hand-over of 1,024 rows cannot be stored; the failure is
    // raised by a later Update or by the Close.
    const std::string note(1000, 'x');
    std::string raised;
    try {
        for (int n = 0; n < 1100; ++n) {
            rs.AddNew();
            rs.Fields("a") = "lost";
            rs.Fields("note") = note;
            rs.Update();
        }
        rs.Close();
    } catch (const DataError& e) {
        raised = e.what();
    }
    const std::size_t said = raised.find("not stored");
    EXPECT_NE(said, std::string::npos) << raised;
    EXPECT_EQ(raised.find("not stored", said + 1), std::string::npos) << "said twice: " << raised;
    connection.Query("PRAGMA max_page_count = 1000000");
    AdoRecordset after(connection);
    ASSERT_TRUE(after.Open("SELECT * FROM t"));
    AddRows(after, 0, 3);
    after.Close();
    EXPECT_EQ(connection.Query("SELECT count(*), count(note) FROM t"), (Rows{{"12003", "0"}}));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SharedTurnTest,
                         ::testing::Values(Engine::Sqlite, Engine::SqliteSharedTurn),
                         [](const auto& info) { return datalib_test::EngineName(info.param); });

}  // namespace
