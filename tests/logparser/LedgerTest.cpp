// Exactly-once imports through the library's own faces: what a C or C++ host
// gets from Import, how a log is known, and a ledger an earlier version wrote.
#include <gtest/gtest.h>

#include <DUVEzo/ContentHash.h>
#include <DUVEzo/LogParser.h>
#include <DUVEzo/kolve_parser.h>
#include <Zorvat/Application/Data.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ImportLedger.h"
#include "LogFixture.h"
#include "ScratchDatabase.h"

namespace {

namespace Data = Zorvat::Application::Data;
using logtest::Entry;

constexpr const char* kFarm = R"({"computerName": "SRV01",
  "virtualServers": [{"urls": ["http://portal"], "hostName": "portal", "port": 80,
                      "iisInstanceId": 1}],
  "metabase": {"1": {"ServerBindings": [":80:"]}}})";

// Each entry is one row of the list's visits.
std::vector<Entry> Visits(int from, int count) {
    std::vector<Entry> entries;
    for (int i = from; i < from + count; ++i) {
        Entry e;
        e.siteUrl = "http://portal";
        e.webPath = "sites/a";
        e.documentPath = "Lists/Tasks/AllItems.aspx";
        e.userName = "u" + std::to_string(i);
        entries.push_back(e);
    }
    return entries;
}

class LedgerTest : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam() && std::getenv("KOLVE_PG_URI") == nullptr) {
            GTEST_SKIP() << "KOLVE_PG_URI is not set";
        }
        if (GetParam()) {
            server_.emplace("ledger");
            db_ = server_->Uri();
        } else {
            db_ = dir_.File("report.db");
        }
        Data::AdoConnection c(db_);
        ASSERT_TRUE(c.OpenOrCreate()) << c.LastError();
        Data::CreateReportSchema(c);
        c.Close();
        logtest::WriteFile(dir_.File("farm.json"), kFarm);
        log_ = dir_.File("usage.log");
    }
    long long Rows() const { return Count("\"tblList_Accessed_Items\""); }
    long long Count(const std::string& table) const {
        Data::AdoConnection c(db_);
        EXPECT_TRUE(c.Open());
        return std::stoll(*c.Query("SELECT count(*) FROM " + table).at(0).at(0));
    }
    DUVEzo::ParseRequest Request(const std::string& log) const {
        return {"List Visits",           log,     db_,           "2026-12-22",
                "http://portal/sites/a", "Tasks", "Lists/Tasks", 1};
    }

    logtest::TempDir dir_;
    std::optional<kolve_test::ScratchDatabase> server_;
    std::string db_;
    std::string log_;
};

// Twice on one log, then after it grew: only what is new each time, up to
// the last whole entry; Parse keeps its contract and imports it all again.
TEST_P(LedgerTest, TheCImportTakesOnlyWhatIsNew) {
    kolve_parser* p = KOLVEParser_Create();
    ASSERT_NE(p, nullptr);
    KOLVEParser_SetFarmFile(p, dir_.File("farm.json").c_str());
    KOLVEParser_SetMessageHandler(
        p, [](void*, const char*) {}, nullptr);
    auto import = [&] {
        return KOLVEParser_Import(p, "List Visits", log_.c_str(), db_.c_str(), "2026-12-22",
                                  "http://portal/sites/a", "Tasks", "Lists/Tasks", 1);
    };
    const std::string first = logtest::Encode(Visits(0, 5));
    const std::string more = logtest::Encode(Visits(5, 4));
    logtest::WriteFile(log_, first);
    EXPECT_EQ(import(), 1);
    EXPECT_EQ(KOLVEParser_RowsAdded(p), 5u);
    EXPECT_EQ(import(), 1);
    EXPECT_EQ(KOLVEParser_RowsAdded(p), 0u);
    EXPECT_EQ(Rows(), 5);

    // Three whole entries more, and the first 20 bytes of one being written.
    const std::size_t lastStart = more.size() - logtest::Encode(Visits(8, 1)).size();
    logtest::WriteFile(log_, first + more.substr(0, lastStart + 20));
    EXPECT_EQ(import(), 1);
    EXPECT_EQ(KOLVEParser_RowsAdded(p), 3u);
    logtest::WriteFile(log_, first + more);
    EXPECT_EQ(import(), 1);
    EXPECT_EQ(KOLVEParser_RowsAdded(p), 1u);
    EXPECT_EQ(Rows(), 9);

    EXPECT_EQ(KOLVEParser_Parse(p, "List Visits", log_.c_str(), db_.c_str(), "2026-12-22",
                                "http://portal/sites/a", "Tasks", "Lists/Tasks", 1),
              1);
    EXPECT_EQ(KOLVEParser_RowsAdded(p), 9u);
    EXPECT_EQ(Rows(), 18);
    KOLVEParser_Release(p);
}

// Far under 64 KiB: the identity is the first bytes as long as they were
// at the first import, so growth, a new name or a copy change nothing, and a
// log rewritten from its start is another log.
TEST_P(LedgerTest, ALogIsKnownByItsFirstBytesWhereverItLies) {
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    parser.SetMessageHandler([](std::string_view) {});
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 2)));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 3)));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_TRUE(parser.LastImport().resumed);
    EXPECT_EQ(parser.LastImport().rowsStored, 1u);

    const std::string rotated = dir_.File("usage.log.1");
    std::filesystem::rename(log_, rotated);
    const std::string copy = dir_.File("copy.log");
    std::filesystem::copy_file(rotated, copy);
    for (const std::string& same : {rotated, copy}) {
        EXPECT_EQ(parser.Import(Request(same)), 1);
        EXPECT_TRUE(parser.LastImport().alreadyImported) << same;
        EXPECT_EQ(parser.RowsAdded(), 0u);
    }
    EXPECT_EQ(Rows(), 3);

    logtest::WriteFile(log_, logtest::Encode(Visits(10, 2)));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_FALSE(parser.LastImport().resumed);
    EXPECT_EQ(parser.RowsAdded(), 2u);
    EXPECT_EQ(Rows(), 5);
}

// Only a log whose recorded import has not reached its end is taken: one
// never imported, or imported whole, is left as it is, with no record made.
TEST_P(LedgerTest, ImportUnfinishedTakesOnlyWhatARecordedImportLeft) {
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    parser.SetMessageHandler([](std::string_view) {});
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 3)));
    EXPECT_EQ(parser.ImportUnfinished(Request(log_)), 1);
    EXPECT_TRUE(parser.LastImport().nothingUnfinished);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Count("kolve_imported_logs"), 0);

    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_EQ(parser.ImportUnfinished(Request(log_)), 1);
    EXPECT_TRUE(parser.LastImport().nothingUnfinished);
    // Asked under another date, the rest goes in with the date it began with.
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 5)));
    DUVEzo::ParseRequest nextDay = Request(log_);
    nextDay.date = "2026-12-23";
    EXPECT_EQ(parser.ImportUnfinished(nextDay), 1);
    EXPECT_FALSE(parser.LastImport().nothingUnfinished);
    EXPECT_EQ(parser.LastImport().date, "2026-12-22");
    EXPECT_EQ(parser.RowsAdded(), 2u);
    EXPECT_EQ(Count("\"tblList_Accessed_Items\" WHERE \"Accessed Date\" = '2026-12-22'"), 5);
    EXPECT_EQ(Count("kolve_imported_logs"), 1);
}

// A run that fails before its first entry (a farm file that cannot be read)
// did not go on from the record; the next one does.
TEST_P(LedgerTest, AnImportThatFailsBeforeItsWalkHasNotGoneOn) {
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    parser.SetMessageHandler([](std::string_view) {});
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 2)));
    ASSERT_EQ(parser.Import(Request(log_)), 1);
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 3)));
    logtest::WriteFile(dir_.File("bad.json"), "{not json");
    parser.SetFarmFile(dir_.File("bad.json"));
    EXPECT_EQ(parser.Import(Request(log_)), 0);
    EXPECT_FALSE(parser.LastImport().resumed);
    EXPECT_EQ(Rows(), 2);

    parser.SetFarmFile(dir_.File("farm.json"));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_TRUE(parser.LastImport().resumed);
    EXPECT_EQ(parser.LastImport().rowsStored, 1u);
    EXPECT_EQ(Rows(), 3);
}

// Two importers that both looked and found no record (the lock lost in
// between): one record is made, and the second is given it to go on from.
TEST_P(LedgerTest, OfTwoImportersThatFoundNoRecordOneMakesIt) {
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 3)));
    const std::uint64_t size = std::filesystem::file_size(log_);
    const DUVEzo::ImportKey key = DUVEzo::MakeKey(
        "head", "List Visits", "2026-12-22", "http://portal/sites/a", "Tasks", "Lists/Tasks", 1);
    DUVEzo::ImportLedger a(db_, std::chrono::seconds(5));
    DUVEzo::ImportLedger b(db_, std::chrono::seconds(5));
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    EXPECT_FALSE(a.Latest(key, log_, size));
    EXPECT_FALSE(b.Latest(key, log_, size));
    const DUVEzo::LogIdentity identity = *DUVEzo::ImportLedger::IdentityOf(log_, size);
    const DUVEzo::BegunImport first = a.Begin(key, identity, log_, 0);
    EXPECT_FALSE(first.first);
    const DUVEzo::BegunImport second = b.Begin(key, identity, log_, 0);
    ASSERT_TRUE(second.first);
    EXPECT_EQ(second.runId, first.runId);
    EXPECT_EQ(second.first->nextOffset, 0u);
    EXPECT_EQ(Count("kolve_imported_logs"), 1);
    // A forced import is a new one, numbered after it.
    EXPECT_EQ(b.NextNumber(key, identity), 1);
    EXPECT_FALSE(b.Begin(key, identity, log_, 1).first);
    EXPECT_EQ(Count("kolve_imported_logs"), 2);

    // Options of any length (a server's index entry holds under 3 KB):
    // text that does not compress.
    std::string folder;
    for (unsigned x = 1; folder.size() < 6000; x = x * 1103515245u + 12345u) {
        folder += static_cast<char>('a' + (x >> 16) % 26);
    }
    const DUVEzo::ImportKey longer = DUVEzo::MakeKey("head", "List Visits", "2026-12-22",
                                                     "http://portal/sites/a", "Tasks", folder, 1);
    const DUVEzo::BegunImport made = a.Begin(longer, identity, log_, 0);
    EXPECT_FALSE(made.first);
    EXPECT_EQ(b.Begin(longer, identity, log_, 0).runId, made.runId);
}

// A server that ends the session of an importer waiting for the lock (a
// pooler, an idle timeout): it waits anew on a new session, and gets the
// lock once the first lets it go.
TEST_P(LedgerTest, ALockWaitWhoseSessionEndsWaitsAnew) {
    if (!GetParam()) {
        GTEST_SKIP() << "a lock file has no session to lose";
    }
    const DUVEzo::ImportKey key = DUVEzo::MakeKey(
        "head", "List Visits", "2026-12-22", "http://portal/sites/a", "Tasks", "Lists/Tasks", 1);
    DUVEzo::ImportLedger first(db_, std::chrono::seconds(5));
    DUVEzo::ImportLedger second(db_, std::chrono::seconds(5));
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    first.Lock(key);
    std::atomic<int> outcome{0};  // 1 locked, -1 raised
    std::thread waiter([&] {
        try {
            second.Lock(key);
            outcome = 1;
        } catch (const std::exception&) {
            outcome = -1;
        }
    });
    const std::string waiting =
        "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"
        " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())";
    auto waitingPid = [&]() -> std::optional<std::string> {
        const auto rows = server_->Query(waiting);
        return rows.empty() ? std::nullopt : rows[0][0];
    };
    std::optional<std::string> ended;
    for (int i = 0; i < 5000 && !ended; ++i) {
        ended = waitingPid();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended);
    server_->Query("SELECT pg_terminate_backend(" + *ended + ")");
    // Waiting again, on another session (or given up, without the mend).
    for (int i = 0; i < 5000 && outcome == 0; ++i) {
        const std::optional<std::string> now = waitingPid();
        if (now && now != ended) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    first.Unlock(key);
    waiter.join();
    EXPECT_EQ(outcome, 1);
}

// The server ends the session that is making the ledger's table, with the
// schema's lock held: before anything is made, or with the table made but
// not its index. The creation runs again on a new session, and the log goes
// in whole.
TEST_P(LedgerTest, ASessionEndedWhileTheLedgerIsMadeMakesItAgain) {
    if (!GetParam()) {
        GTEST_SKIP() << "a file has no session to lose";
    }
    // Each holds back, in a transaction left open, the name the creation
    // makes next, so the ledger's session waits there.
    const char* const blockers[] = {
        "BEGIN; CREATE TABLE kolve_imported_logs (held INTEGER)",
        "BEGIN; CREATE TABLE held (x INTEGER); CREATE INDEX kolve_imported_logs_once ON held (x)",
    };
    int round = 0;
    for (const char* blocker : blockers) {
        SCOPED_TRACE(blocker);
        server_->Execute("DROP TABLE IF EXISTS kolve_imported_logs");
        const std::string log = dir_.File("usage" + std::to_string(round++) + ".log");
        logtest::WriteFile(log, logtest::Encode(Visits(0, 3)));
        Data::AdoConnection holder(db_);
        ASSERT_TRUE(holder.Open());
        holder.Execute(blocker);

        DUVEzo::LogParser parser;
        parser.SetFarmFile(dir_.File("farm.json"));
        parser.SetMessageHandler([](std::string_view) {});
        std::atomic<int> result{-100};
        std::thread importer([&] { result = parser.Import(Request(log)); });
        std::optional<std::string> ended;
        for (int i = 0; i < 5000 && !ended; ++i) {
            const auto rows = server_->Query(
                "SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
                " AND datname = current_database()");
            if (!rows.empty()) {
                ended = rows[0][0];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(ended);
        if (ended) {
            server_->Query("SELECT pg_terminate_backend(" + *ended + ", 5000)");
        }
        holder.Execute("ROLLBACK");
        importer.join();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(parser.RowsAdded(), 3u);
        EXPECT_EQ(Count("kolve_imported_logs"), 1);
        EXPECT_EQ(parser.Import(Request(log)), 1);
        EXPECT_TRUE(parser.LastImport().alreadyImported);
    }
    EXPECT_EQ(Rows(), 6);
}

// A kept session that the server ended between two imports is replaced by
// Open itself: the steps after it find a working one.
TEST_P(LedgerTest, AKeptSessionTheServerEndedIsReplacedAtOpen) {
    if (!GetParam()) {
        GTEST_SKIP() << "a file has no session to lose";
    }
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 3)));
    const std::uint64_t size = std::filesystem::file_size(log_);
    const DUVEzo::ImportKey key = DUVEzo::MakeKey(
        "head", "List Visits", "2026-12-22", "http://portal/sites/a", "Tasks", "Lists/Tasks", 1);
    const DUVEzo::LogIdentity identity = *DUVEzo::ImportLedger::IdentityOf(log_, size);
    DUVEzo::ImportLedger ledger(db_, std::chrono::seconds(5));
    ASSERT_TRUE(ledger.Open());
    EXPECT_EQ(ledger.NextNumber(key, identity), 0);
    const auto ended = server_->Query(
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE pid <> "
        "pg_backend_pid() AND datname = current_database() AND backend_type = 'client backend'");
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_TRUE(ledger.Open());
    // Not a step that is tried again on a new session by itself.
    EXPECT_EQ(ledger.NextNumber(key, identity), 0);
    EXPECT_FALSE(ledger.Begin(key, identity, log_, 0).first);
    EXPECT_EQ(Count("kolve_imported_logs"), 1);
}

// The import's record deleted by hand while it runs: the next batch finds
// no record to move on, is rolled back and ends the run; what is said stored
// is what is.
TEST_P(LedgerTest, ARecordDeletedWhileItsImportRunsEndsIt) {
    // Batches of 20,000 (an SQLite file with a shared turn) or 50,000 rows.
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 120000)));
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    std::vector<std::string> said;
    parser.SetMessageHandler([&](std::string_view text) { said.emplace_back(text); });
    // Staged rows keep the SQLite file free between batches.
    parser.SetWriteTurn(std::make_shared<Data::WriteTurn>());
    bool deleted = false;
    parser.SetProgressHandler([&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t rows) {
        if (!deleted && rows > 60000) {
            Data::AdoConnection c(db_);
            ASSERT_TRUE(c.Open());
            c.Execute("DELETE FROM kolve_imported_logs");
            deleted = true;
        }
    });
    EXPECT_EQ(parser.Import(Request(log_)), 0);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(parser.LastImport().takenOver);
    EXPECT_GT(parser.LastImport().rowsStored, 0u);
    EXPECT_EQ(static_cast<long long>(parser.LastImport().rowsStored), Rows());
    EXPECT_LT(Rows(), 120000);
    EXPECT_NE(
        std::find(said.begin(), said.end(), log_ + ": another import of this log is storing it"),
        said.end());
}

// The table as the version before wrote it, with the record of a finished
// import held twice: widened in place, the records kept and still known.
TEST_P(LedgerTest, AnEarlierLedgerIsWidenedInPlaceAndItsRecordsHold) {
    const std::string bytes = logtest::Encode(Visits(0, 4));
    logtest::WriteFile(log_, bytes);
    DUVEzo::Xxh64 all;
    all.Update(bytes.data(), bytes.size());
    {
        Data::AdoConnection c(db_);
        ASSERT_TRUE(c.Open());
        c.Execute(R"(CREATE TABLE kolve_imported_logs (log_path TEXT NOT NULL,
            log_size INTEGER NOT NULL, content_hash TEXT NOT NULL, report TEXT NOT NULL,
            import_date TEXT NOT NULL, web_url TEXT NOT NULL, list_name TEXT NOT NULL,
            root_folder TEXT NOT NULL, import_type INTEGER NOT NULL, result INTEGER,
            rows_added INTEGER NOT NULL, imported_at TEXT NOT NULL, run_id TEXT NOT NULL,
            head_hash TEXT, next_offset BIGINT, rows_stored BIGINT, prefix_hash TEXT))");
        // Its head then: min(size, 64 KiB), here the whole log.
        for (const char* run : {"earlier", "copied"}) {
            c.Execute(
                "INSERT INTO kolve_imported_logs VALUES (?, ?, ?, 'List Visits', '2026-12-22',"
                " 'http://portal/sites/a', 'Tasks', 'Lists/Tasks', 1, 1, 4,"
                " '2026-12-22T10:00:00.000Z', ?, ?, ?, 4, ?)",
                {log_, std::to_string(bytes.size()), DUVEzo::HashText(all.Digest()), run,
                 DUVEzo::HashText(all.Digest()), std::to_string(bytes.size()),
                 DUVEzo::HashText(all.Digest())});
        }
    }
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_TRUE(parser.LastImport().alreadyImported);
    EXPECT_EQ(Rows(), 0);
    // Grown: it goes on from the earlier record.
    logtest::WriteFile(log_, bytes + logtest::Encode(Visits(4, 1)));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_EQ(parser.RowsAdded(), 1u);
    EXPECT_EQ(Count("kolve_imported_logs WHERE run_id IN ('earlier', 'copied') AND head_length = " +
                    std::to_string(bytes.size())),
              2);
    // Rewritten from its start: a new import beside them.
    logtest::WriteFile(log_, logtest::Encode(Visits(7, 2)));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_EQ(parser.RowsAdded(), 2u);
}

// The earlier version recorded the end of a half-written last entry as the
// place to go on, and every later run failed there: once the entry is whole
// it goes in from its start, and the log goes on.
TEST_P(LedgerTest, AnOffsetRecordedInsideAnEntryGoesOnFromThatEntry) {
    const std::string whole = logtest::Encode(Visits(0, 5));
    const std::string more = logtest::Encode(Visits(5, 2));
    const std::string half = whole + more.substr(0, 20);
    logtest::WriteFile(log_, half);
    DUVEzo::Xxh64 all;
    all.Update(half.data(), half.size());
    {
        Data::AdoConnection c(db_);
        ASSERT_TRUE(c.Open());
        DUVEzo::LogParser first;
        first.SetFarmFile(dir_.File("farm.json"));
        logtest::WriteFile(dir_.File("none.log"), logtest::Encode(Visits(9, 1)));
        ASSERT_EQ(first.Import(Request(dir_.File("none.log"))), 1);  // makes the ledger
        c.Execute(
            "INSERT INTO kolve_imported_logs (log_path, log_size, content_hash, report,"
            " import_date, web_url, list_name, root_folder, import_type, result, rows_added,"
            " imported_at, run_id, head_hash, head_length, next_offset, rows_stored,"
            " prefix_hash) VALUES (?, ?, ?, 'List Visits', '2026-12-22',"
            " 'http://portal/sites/a', 'Tasks', 'Lists/Tasks', 1, 1, 5,"
            " '2026-12-22T10:00:00.000Z', 'earlier', ?, ?, ?, 5, ?)",
            {log_, std::to_string(half.size()), DUVEzo::HashText(all.Digest()),
             DUVEzo::HashText(all.Digest()), std::to_string(half.size()),
             std::to_string(half.size()), DUVEzo::HashText(all.Digest())});
    }
    logtest::WriteFile(log_, whole + more);
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_EQ(parser.RowsAdded(), 2u);
    EXPECT_EQ(parser.Import(Request(log_)), 1);
    EXPECT_TRUE(parser.LastImport().alreadyImported);
}

INSTANTIATE_TEST_SUITE_P(Engines, LedgerTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// A parser keeps its session to a server from one import to the next; one
// the server ended meanwhile is replaced, and the next log loses nothing.
class ServerSessionTest : public LedgerTest {};

TEST_P(ServerSessionTest, ARowSessionTheServerEndedBetweenLogsIsReplaced) {
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    parser.SetMessageHandler([](std::string_view) {});
    logtest::WriteFile(log_, logtest::Encode(Visits(0, 3)));
    ASSERT_EQ(parser.Import(Request(log_)), 1);

    // The row session's last statement is the batch's record, which names
    // the run by its value.
    const auto ended = kolve_test::QueryServer(
        db_,
        "SELECT pg_terminate_backend(pid), pid FROM pg_stat_activity WHERE pid <> "
        "pg_backend_pid() AND position((SELECT run_id FROM kolve_imported_logs) IN query) > 0");
    ASSERT_EQ(ended.size(), 1u);
    for (int i = 0; i < 5000; ++i) {
        if (kolve_test::QueryServer(db_,
                                    "SELECT 1 FROM pg_stat_activity WHERE pid = " + *ended[0][1])
                .empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const std::string next = dir_.File("next.log");
    logtest::WriteFile(next, logtest::Encode(Visits(10, 4)));
    EXPECT_EQ(parser.Import(Request(next)), 1);
    EXPECT_EQ(parser.RowsAdded(), 4u);
    EXPECT_EQ(Rows(), 7);
}

// The row session opened while the import waits for another importer's lock,
// and ended by the server before the lock is had: the walk needs a new one.
TEST_P(ServerSessionTest, ARowSessionEndedDuringTheLockWaitIsReplaced) {
    DUVEzo::LogParser parser;
    parser.SetFarmFile(dir_.File("farm.json"));
    std::vector<std::string> said;
    parser.SetMessageHandler([&](std::string_view text) { said.emplace_back(text); });
    const std::string whole = logtest::Encode(Visits(0, 3));
    logtest::WriteFile(log_, whole);
    DUVEzo::FilePrefixHash head;
    ASSERT_TRUE(head.Open(log_));
    ASSERT_TRUE(head.HashTo(DUVEzo::kLockBytes));
    const DUVEzo::ImportKey key =
        DUVEzo::MakeKey(DUVEzo::HashText(head.Digest()), "List Visits", "2026-12-22",
                        "http://portal/sites/a", "Tasks", "Lists/Tasks", 1);
    DUVEzo::ImportLedger holder(db_, std::chrono::seconds(5));
    ASSERT_TRUE(holder.Open());
    holder.Lock(key);
    int terminated = 0;
    DUVEzo::ImportSettings settings;
    settings.onWait = [&] {
        for (int i = 0; i < 5000 && terminated == 0; ++i) {
            terminated = static_cast<int>(
                kolve_test::QueryServer(
                    db_,
                    "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE pid <> "
                    "pg_backend_pid() AND datname = current_database() AND state = 'idle' AND "
                    "query LIKE 'WITH t AS%'")
                    .size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        holder.Unlock(key);
    };
    EXPECT_EQ(parser.Import(Request(log_), settings), 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(parser.RowsAdded(), 3u);
    EXPECT_EQ(Rows(), 3);
    for (const std::string& s : said) {
        ADD_FAILURE() << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ServerSessionTest, testing::Values(true),
                         [](const auto&) { return "Postgres"; });

// Each sentence is its own, and true for every host: none names a tool's
// option or a place on a screen.
TEST(LedgerDescribe, EveryResultHasItsOwnSentence) {
    std::set<std::string> said;
    for (const int32_t code : {1, 0, -1, -2, -3, -4, -10, -11, -12, -13, -14, -20, -21}) {
        const char* text = KOLVEParser_Describe(code);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(said.insert(text).second) << code << ": " << text;
        for (const char* hostly : {"--", "above", "below"}) {
            EXPECT_EQ(std::string(text).find(hostly), std::string::npos) << code << ": " << text;
        }
    }
    EXPECT_STREQ(KOLVEParser_Describe(7), "not a result of the import");
}

}  // namespace
