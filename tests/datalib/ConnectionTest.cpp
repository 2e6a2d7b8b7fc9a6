// The connection's own calls: opening, the schema, fixed statements with
// bound values, and the library's set-up count.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "TestDatabase.h"

using namespace Zorvat::Application::Data;
using datalib_test::Engine;
using datalib_test::TempFolder;
using datalib_test::TestConnection;
using datalib_test::TestDatabase;

namespace {

// Runs each fixture test once on SQLite and once on PostgreSQL, against a TestDatabase that SetUp
// builds for that one test. A test body opens an AdoConnection on the database's path, works
// through it or through a record set on top of it, and reads the outcome back over the same
// connection or through Db(), which sees only what has been committed. The plain tests further
// down manage without the fixture, since they need files, an engine or a process-wide count of
// their own.
class ConnectionTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        // The engine is a test parameter, so the database is built here and held in an optional
        // instead of being a plain member.
        db_.emplace(GetParam());
        // A skip inside SetUp also keeps the test body from running, so no test has to ask again
        // whether the server is there.
        if (!db_->Available()) {
            GTEST_SKIP() << "KOLVE_PG_URI is not set: no PostgreSQL server to test against";
        }
    }
    // Dereferences the optional unchecked: valid only once SetUp has filled it, which holds in
    // every test body.
    const TestDatabase& Db() const { return *db_; }
    bool OnServer() const { return GetParam() == Engine::Postgres; }

    std::optional<TestDatabase> db_;
};

TEST_P(ConnectionTest, CreatesBothReportTablesWithTheirTextColumns) {
    AdoConnection connection(Db().Path());
    ASSERT_TRUE(connection.Open());
    EXPECT_EQ(connection.IsPostgres(), OnServer());
    CreateReportSchema(connection);  // again: leaves what is there
    // Each engine has its own catalogue, but both queries take the table name as their one bound
    // value and return name and type in column order, so one expected list serves both. The schema
    // filter keeps out tables of the same name elsewhere on the server.
    const std::string columnsSql =
        OnServer() ? "SELECT column_name, data_type FROM information_schema.columns "
                     "WHERE table_schema = current_schema() AND table_name = ? "
                     "ORDER BY ordinal_position"
                   : "SELECT name, type FROM pragma_table_info(?) ORDER BY cid";
    // PostgreSQL reports its own lower-case type name, while SQLite gives back the type as it was
    // declared.
    const std::string textType = OnServer() ? "text" : "TEXT";
    struct Table {
        std::string name;
        std::vector<std::string> columns;
    };
    const Table tables[] = {
        {"tblList_Accessed_Items",
         {"SiteName", "ListName", "Item URL", "Accessed By", "Accessed Date", "Accessed Time"}},
        {"tblList_Hits_Summary", {"SiteName", "ListName", "List URL", "Last Accessed Date"}},
    };
    for (const Table& table : tables) {
        std::vector<AdoConnection::Row> expected;
        for (const std::string& column : table.columns) {
            expected.push_back({column, textType});
        }
        // Rows are compared in order, so a swapped column fails as surely as a missing one.
        EXPECT_EQ(connection.Query(columnsSql, {table.name}), expected) << table.name;
    }
}

TEST_P(ConnectionTest, RunsFixedStatementsWithBoundValues) {
    AdoConnection connection(Db().Path());
    ASSERT_TRUE(connection.Open());
    connection.Execute("CREATE TABLE kolve_imports (log TEXT, note TEXT)");
    // Holds quotes, a question mark, a semicolon, a comment opener and a backslash, so it comes
    // back whole only if it travels as a value and is not read as part of the statement.
    const std::string tricky = "it's ? a \"path\"; --\\";
    connection.Execute("INSERT INTO kolve_imports (log, note) VALUES (?, ?)",
                       {tricky, std::nullopt});
    // Two question marks but one value: the quoted one is plain text, and only the bare one is a
    // placeholder. The row stored is therefore "b.log" and "?".
    connection.Execute("INSERT INTO kolve_imports (log, note) VALUES (?, '?')", {"b.log"});
    EXPECT_EQ(connection.Query("SELECT note FROM kolve_imports WHERE log = ?", {tricky}),
              (std::vector<AdoConnection::Row>{{std::nullopt}}));
    // Neither the question mark in the comment nor the one in quotes asks for a value, so the call
    // without values is correct.
    EXPECT_EQ(connection.Query("SELECT log, note /* ? */ FROM kolve_imports WHERE note = '?'"),
              (std::vector<AdoConnection::Row>{{"b.log", "?"}}));
    // Results come back as text, so a count of nothing is the string "0", not a number or NULL.
    EXPECT_EQ(connection.Query("SELECT count(*) FROM kolve_imports WHERE log = ?", {"none"}),
              (std::vector<AdoConnection::Row>{{"0"}}));

    // The number of values must match the placeholders exactly; one too few and one too many both
    // raise.
    EXPECT_THROW(connection.Query("SELECT log FROM kolve_imports WHERE log = ?", {}), DataError);
    EXPECT_THROW(connection.Execute("DELETE FROM kolve_imports", {"extra"}), DataError);
    // The length of 3 is given because a bare literal would end at the zero byte and leave just
    // "a", which would be accepted.
    EXPECT_THROW(
        connection.Execute("INSERT INTO kolve_imports (log) VALUES (?)", {std::string("a\0b", 3)}),
        DataError);
    try {
        connection.Query("SELECT x FROM no_such_table", {});
        ADD_FAILURE() << "no error for a missing table";
    } catch (const DataError& e) {
        // The engine's own message names what it could not find.
        EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
    }
    // The two rows from the start are still there, so the refused DELETE removed nothing and the
    // refused INSERT added nothing.
    EXPECT_EQ(connection.Query("SELECT count(*) FROM kolve_imports"),
              (std::vector<AdoConnection::Row>{{"2"}}));
}

// Fixed statements see the rows a record set added so far: those are
// committed first (a server cannot run a statement in the middle of a COPY).
TEST_P(ConnectionTest, StatementsCommitTheRowsAddedSoFar) {
    AdoConnection connection(Db().Path());
    ASSERT_TRUE(connection.Open());
    AdoRecordset rs(connection);
    ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
    for (int n = 0; n < 3; ++n) {
        rs.AddNew();
        rs.Fields("SiteName") = "s" + std::to_string(n);
        rs.Update();
    }
    // The record set is still open here, with no Close and no batch size set, so it is the query
    // itself that has the three rows committed.
    EXPECT_EQ(connection.Query("SELECT count(*) FROM \"tblList_Hits_Summary\""),
              (std::vector<AdoConnection::Row>{{"3"}}));
    EXPECT_EQ(Db().Count("tblList_Hits_Summary"), 3) << "visible to another connection";
    // The commit in between must not end the record set: a fourth row goes in without a new Open,
    // giving 3 + 1 = 4.
    rs.AddNew();
    rs.Fields("SiteName") = "s3";
    rs.Update();
    EXPECT_TRUE(rs.Close());
    EXPECT_EQ(Db().Count("tblList_Hits_Summary"), 4);
}

TEST_P(ConnectionTest, AFailedScriptLeavesNothingHalfDoneAndTheConnectionUsable) {
    AdoConnection connection(Db().Path());
    ASSERT_TRUE(connection.Open());
    // The script opens its own transaction and fails before its COMMIT, so the connection has to
    // end that transaction itself.
    EXPECT_THROW(connection.Execute("BEGIN; CREATE TABLE half_done (x TEXT); "
                                    "INSERT INTO no_such_table VALUES ('x'); COMMIT;"),
                 DataError);
    // The table was created inside the transaction, so rolling back takes it away and counting its
    // rows must fail.
    EXPECT_THROW(connection.Query("SELECT count(*) FROM half_done"), DataError);
    // PostgreSQL refuses further statements in a failed transaction until it is ended, so an
    // answer here shows that none was left open.
    EXPECT_EQ(connection.Query("SELECT 1"), (std::vector<AdoConnection::Row>{{"1"}}));
}

TEST_P(ConnectionTest, RefusesStatementsWhenClosed) {
    AdoConnection connection(Db().Path());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_THROW(connection.Execute("SELECT 1"), DataError);
    EXPECT_THROW(connection.Query("SELECT 1"), DataError);
    ASSERT_TRUE(connection.Open());
    // Close tells whether it had something to close: true the first time, false when the
    // connection is closed already.
    EXPECT_TRUE(connection.Close());
    EXPECT_FALSE(connection.Close());
    EXPECT_THROW(connection.Query("SELECT 1"), DataError);
    ASSERT_TRUE(connection.Open()) << "a closed connection opens again";
    EXPECT_EQ(connection.Query("SELECT 1"), (std::vector<AdoConnection::Row>{{"1"}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionTest,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return datalib_test::EngineName(info.param); });

// An SQLite path that names no database opens nothing and creates nothing.
TEST(SqliteConnectionTest, OpensOnlyAnExistingDatabase) {
    TempFolder folder;
    const std::string missing = folder.Path() + "/missing.db";
    const std::string text = folder.Path() + "/notes.txt";
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // a connection tries the file.
    std::ofstream(text) << "This is no database, just some text long enough to have a header.\n";
    const std::string paths[] = {missing, text, folder.Path(), ""};
    for (const std::string& path : paths) {
        AdoConnection connection(path);
        EXPECT_FALSE(connection.Open()) << path;
        EXPECT_FALSE(connection.IsOpen()) << path;
        EXPECT_FALSE(connection.LastError().empty()) << path;
    }
    // The failed open in the loop must not have left a file behind, or the creating step below
    // would start from an existing one.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Only OpenOrCreate may make the file; once it holds a schema, the plain Open that refused the
    // path above accepts it.
    AdoConnection creating(missing);
    ASSERT_TRUE(creating.OpenOrCreate());
    EXPECT_TRUE(creating.LastError().empty());
    CreateReportSchema(creating);
    creating.Close();
    AdoConnection reopened(missing);
    EXPECT_TRUE(reopened.Open());
}

// Bytes 18 and 19 of the file: 1 for the rollback journal, 2 for WAL.
int JournalFormat(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Zeroed first, so a file too short to hold byte 18 yields 0, which matches neither format.
    char header[20] = {};
    in.read(header, sizeof header);
    return header[18];
}

// Writing keeps the rollback journal's file between commits, but a closed
// connection leaves the file in its own mode and no journal beside it, so a
// reader that cannot write the folder still reads it.
TEST(SqliteConnectionTest, LeavesTheFileInItsOwnJournalModeWithNoJournalBesideIt) {
    struct Case {
        const char* name;
        const char* setUp;  // run on the new file before the rows
        int format;
    };
    const Case cases[] = {
        {"rollback journal", nullptr, 1},
        {"WAL", "PRAGMA journal_mode=WAL", 2},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.Path() + "/r.db";
        {
            AdoConnection connection(path);
            ASSERT_TRUE(connection.OpenOrCreate()) << c.name;
            CreateReportSchema(connection);
            if (c.setUp) {
                connection.Execute(c.setUp);
            }
            // Ten rows in batches of 3 make three full batches and one row over, so there are
            // several commits and still a row left for closing to store.
            connection.SetBatchSize(3);
            AdoRecordset rs(connection);
            ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Accessed_Items")) << c.name;
            for (int n = 0; n < 10; ++n) {
                rs.AddNew();
                rs.Fields("Item URL") = std::to_string(n);
                rs.Update();
            }
            rs.Close();
            connection.Close();
        }
        // Checked after the inner block, when record set and connection are both gone, because the
        // promise is about the file after closing.
        EXPECT_EQ(JournalFormat(path), c.format) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << c.name;
        AdoConnection reader(path);
        ASSERT_TRUE(reader.Open()) << c.name;
        EXPECT_EQ(reader.Query("SELECT count(*) FROM tblList_Accessed_Items").at(0).at(0), "10")
            << c.name;
    }
}

// The engine's configuration belongs to the host: the library's connections
// (a staged one too) leave its defaults as they are, allocation statistics
// included. Meaningful only in a process of its own, as ctest runs it.
TEST(SqliteConnectionTest, LeavesTheEnginesProcessWideConfigurationAlone) {
    // An engine built this way would report 0 bytes whatever the library did, so the check below
    // would prove nothing.
    if (sqlite3_compileoption_used("DEFAULT_MEMSTATUS=0")) {
        GTEST_SKIP() << "this SQLite keeps no allocation statistics by default";
    }
    TestDatabase db(Engine::SqliteSharedTurn);
    TestConnection connection(db);
    ASSERT_TRUE(connection.Open());
    AdoRecordset rs(connection);
    ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Accessed_Items"));
    for (int n = 0; n < 40; ++n) {
        rs.AddNew();
        rs.Fields("Item URL") = std::to_string(n);
        rs.Update();
    }
    sqlite3_int64 used = 0, highest = 0;
    // Read while the connection and record set are still open and hold memory, so 0 can only mean
    // that counting is off.
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_GT(used, 0) << "the engine's allocation statistics were switched off";
    rs.Close();
    EXPECT_EQ(db.Count("tblList_Accessed_Items"), 40);
}

// A scheme has no case, but libpq reads only its lower-case spelling.
TEST(PostgresConnectionTest, ReachesTheServerWhateverTheCaseOfTheScheme) {
    TestDatabase db(Engine::Postgres);
    if (!db.Available()) {
        GTEST_SKIP() << "KOLVE_PG_URI is not set: no PostgreSQL server to test against";
    }
    // Keeps everything from "://" on, so the loop swaps the scheme and leaves the rest of the
    // address as it was.
    const std::string rest = db.Path().substr(db.Path().find("://"));
    for (const char* scheme : {"POSTGRESQL", "Postgres"}) {
        AdoConnection connection(scheme + rest);
        // The engine is known from the path alone, before Open.
        EXPECT_TRUE(connection.IsPostgres()) << scheme;
        ASSERT_TRUE(connection.Open()) << scheme << ": " << connection.LastError();
        AdoRecordset rs(connection);
        EXPECT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary")) << scheme;
    }
}

TEST(InitializerTest, CountsCallsAndNeverGoesBelowZero) {
    // The count is shared by the whole process, so whatever earlier code left in it is drained
    // before exact values are checked.
    while (Initializer::Terminate() > 0) {
    }
    EXPECT_EQ(Initializer::Terminate(), 0);
    EXPECT_EQ(Initializer::Initialize(), 1);
    EXPECT_EQ(Initializer::Initialize(), 2);
    EXPECT_EQ(Initializer::Terminate(), 1);
    EXPECT_EQ(Initializer::Terminate(), 0);
    EXPECT_EQ(Initializer::Terminate(), 0);
}

}  // namespace
