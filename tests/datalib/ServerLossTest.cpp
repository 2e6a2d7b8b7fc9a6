// A server that is not there, or that goes away in the middle of an import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "PrivateServer.h"
#include "TestDatabase.h"

using namespace Zorvat::Application::Data;
using datalib_test::TempFolder;
using kolve_test::PrivateServer;

namespace {

void AddHit(AdoRecordset& rs, int n) {
    rs.AddNew();
    rs.Fields("SiteName") = "http://portal/";
    rs.Fields("ListName") = "";
    rs.Fields("List URL") = "http://portal/web" + std::to_string(n) + "/Lists/Tasks";
    rs.Fields("Last Accessed Date") = "2026-12-22";
    rs.Update();
}

void SkipWithoutServer() {
    const char* uri = std::getenv("KOLVE_PG_URI");
    if (!uri || !*uri) {
        GTEST_SKIP() << "KOLVE_PG_URI is not set: no PostgreSQL server to test against";
    }
}

TEST(ServerLossTest, RefusedConnectionLeavesTheRecordSetUnopened) {
    SkipWithoutServer();
    TempFolder noServer;
    AdoConnection connection("postgresql://kolve@/kolve_test?host=" + noServer.Path());
    EXPECT_TRUE(connection.IsPostgres());
    EXPECT_FALSE(connection.Open());
    EXPECT_NE(connection.LastError().find(noServer.Path()), std::string::npos)
        << connection.LastError();
    AdoRecordset rs(connection);
    EXPECT_FALSE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
    EXPECT_FALSE(rs.IsRecordsetStateOpened());
    EXPECT_FALSE(connection.Close());
}

// The batch in flight is lost with the server (and the batch ended last, if
// its commit had not come back); the batches before it stay, every lost row
// is counted, and the failure is raised soon, with the server's own account:
// at the next piece sent to the server, or at the latest when the batch ends.
TEST(ServerLossTest, ServerStoppedMidImportRaisesAndKeepsCommittedBatches) {
    SkipWithoutServer();
    struct Case {
        const char* name;
        std::size_t batch;
        int before;         // rows added before the stop
        int noticedWithin;  // rows added after it, at most, until it raises
    };
    const Case cases[] = {
        // Small rows: the batch ends before a piece fills.
        {"noticed when the batch ends", 100, 250, 50},
        // 5000 rows pending when it stops; a piece of 64 KiB (about 1000 of
        // these rows) fills long before the batch would end.
        {"noticed at the next piece", 10000, 25000, 2500},
    };
    TempFolder folder;
    PrivateServer server(folder.Path());
    // The test server runs, so a second one must start too.
    ASSERT_TRUE(server.Running()) << "could not start a private PostgreSQL server";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        int addedAfterStop = 0;
        {
            AdoConnection connection(server.Uri());
            ASSERT_TRUE(connection.Open()) << connection.LastError();
            CreateReportSchema(connection);
            connection.Execute("TRUNCATE \"tblList_Hits_Summary\"");
            connection.SetBatchSize(c.batch);
            AdoRecordset rs(connection);
            ASSERT_TRUE(rs.Open("SELECT * FROM tblList_Hits_Summary"));
            for (int n = 0; n < c.before; ++n) {
                AddHit(rs, n);
            }
            server.Stop();
            try {
                for (; addedAfterStop < 100000; ++addedAfterStop) {
                    AddHit(rs, c.before + addedAfterStop);
                }
            } catch (const DataError& e) {
                message = e.what();
            }
            // Closing after the loss neither hangs nor raises the loss again.
            EXPECT_NO_THROW(rs.Close());
            EXPECT_NO_THROW(connection.Close());
        }
        // The server's own account, not only libpq's "closed unexpectedly".
        EXPECT_NE(message.find("terminating connection"), std::string::npos) << message;
        EXPECT_NE(message.find("rows since the last commit were not stored"), std::string::npos)
            << message;
        EXPECT_LE(addedAfterStop, c.noticedWithin) << "the loss went unnoticed too long";

        ASSERT_TRUE(server.Start());
        AdoConnection check(server.Uri());
        ASSERT_TRUE(check.Open()) << check.LastError();
        const auto rows = check.Query("SELECT count(*) FROM \"tblList_Hits_Summary\"");
        ASSERT_EQ(rows.size(), 1u);
        const std::size_t stored = std::stoul(*rows[0][0]);
        // The batch ended last before the stop may still have been storing
        // when the server went; then it is lost too, and counted.
        const std::size_t committed = static_cast<std::size_t>(c.before) / c.batch * c.batch;
        EXPECT_TRUE(stored == committed || stored + c.batch == committed) << stored;
        // Every row is either stored or counted as not stored, the one whose
        // Update raised included.
        const std::size_t count = message.rfind("(the ");
        ASSERT_NE(count, std::string::npos) << message;
        EXPECT_EQ(stored + std::stoul(message.substr(count + 5)),
                  static_cast<std::size_t>(c.before + addedAfterStop + 1))
            << message;
    }
}

}  // namespace
