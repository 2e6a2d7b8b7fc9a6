// Rows per second into a report table: the record set's by-name and
// by-position paths against the bare engine loop they are measured by.
// The server benchmarks need KOLVE_PG_URI.
#include <Zorvat/Application/Data.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchDatabase.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using namespace Zorvat::Application::Data;

namespace {

const std::array<const char*, 6> kColumns = {"SiteName",    "ListName",      "Item URL",
                                             "Accessed By", "Accessed Date", "Accessed Time"};
const std::array<std::string, 6> kRow = {
    "http://portal/sites/team/",
    "Shared Documents",
    "http://portal/sites/team/Shared Documents/quarterly report 2026-q4.docx",
    "CONTOSO\\jsmith",
    "2026-12-22",
    "10:15:42"};

// A fresh database file with the report tables, removed afterwards.
class BenchDatabase {
  public:
    BenchDatabase() {
        path_ = folder_.File("report.db");
        AdoConnection connection(path_);
        connection.OpenOrCreate();
        CreateReportSchema(connection);
    }
    const std::string& Path() const { return path_; }

  private:
    kolve_test::TempFolder folder_{"datalib-bench"};
    std::string path_;
};

constexpr int kRowsPerImport = 50000;

// Opens, adds kRowsPerImport rows and closes, timed as a whole so that the
// commits and the writes they cause count; the table is emptied between.
template <typename Import>
void TimeImports(benchmark::State& state, const BenchDatabase& db, Import import) {
    for (auto _ : state) {
        import();
        state.PauseTiming();
        sqlite3* handle = nullptr;
        sqlite3_open_v2(db.Path().c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(handle, "DELETE FROM \"tblList_Accessed_Items\"", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRowsPerImport);
}

// The yardstick: one prepared insert, bound and stepped, in one transaction
// (Arg 0) or committed every Arg rows, under the journal of the pragmas.
void BareInsertLoop(benchmark::State& state, const char* pragmas) {
    BenchDatabase db;
    const int batch = static_cast<int>(state.range(0));
    TimeImports(state, db, [&] {
        sqlite3* handle = nullptr;
        sqlite3_open_v2(db.Path().c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(handle, pragmas, nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO \"tblList_Accessed_Items\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &insert, nullptr);
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        for (int n = 1; n <= kRowsPerImport; ++n) {
            for (int i = 0; i < 6; ++i) {
                sqlite3_bind_text(insert, i + 1, kRow[i].data(), static_cast<int>(kRow[i].size()),
                                  SQLITE_STATIC);
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(handle));
                break;
            }
            sqlite3_reset(insert);
            if (batch > 0 && n % batch == 0) {
                sqlite3_exec(handle, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
            }
        }
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_close(handle);
    });
}

void BM_SqliteBareInsertLoop(benchmark::State& state) {
    BareInsertLoop(state, "");
}
void BM_SqliteBareInsertLoopWal(benchmark::State& state) {
    BareInsertLoop(state, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
}
void BM_SqliteBareInsertLoopFullSync(benchmark::State& state) {
    BareInsertLoop(state, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
}

// What the importer does: AddNew, six Fields by name, Update. Arg: batch size.
void BM_SqliteRecordsetByName(benchmark::State& state) {
    BenchDatabase db;
    TimeImports(state, db, [&] {
        AdoConnection connection(db.Path());
        connection.Open();
        connection.SetBatchSize(static_cast<std::size_t>(state.range(0)));
        AdoRecordset rs(connection);
        rs.Open("SELECT * FROM tblList_Accessed_Items");
        for (int n = 0; n < kRowsPerImport; ++n) {
            rs.AddNew();
            for (int i = 0; i < 6; ++i) {
                rs.Fields(kColumns[i]) = kRow[i];
            }
            rs.Update();
        }
    });
}

void BM_SqliteRecordsetByPosition(benchmark::State& state) {
    BenchDatabase db;
    TimeImports(state, db, [&] {
        AdoConnection connection(db.Path());
        connection.Open();
        AdoRecordset rs(connection);
        rs.Open("SELECT * FROM tblList_Accessed_Items");
        for (int n = 0; n < kRowsPerImport; ++n) {
            rs.AddNew();
            for (int i = 0; i < 6; ++i) {
                rs.Fields(i) = kRow[i];
            }
            rs.Update();
        }
    });
}

// A schema of its own on the server, dropped afterwards; empty without one.
class BenchSchema {
  public:
    BenchSchema() {
        if (!schema_.Available()) {
            return;
        }
        AdoConnection inSchema(schema_.Uri());
        if (inSchema.Open()) {
            CreateReportSchema(inSchema);
            uri_ = schema_.Uri();
        }
    }
    const std::string& Uri() const { return uri_; }

  private:
    kolve_test::ScratchDatabase schema_{"datalib_bench",
                                        kolve_test::ScratchDatabase::Scope::Schema};
    std::string uri_;
};

// The server's yardstick: a prepared insert executed row by row in one
// transaction.
void BM_PostgresBarePreparedInsertLoop(benchmark::State& state) {
    BenchSchema schema;
    if (schema.Uri().empty()) {
        state.SkipWithError("KOLVE_PG_URI is not set");
        return;
    }
    PGconn* connection = PQconnectdb(schema.Uri().c_str());
    PQclear(PQprepare(connection, "insert",
                      "INSERT INTO \"tblList_Accessed_Items\" VALUES ($1, $2, $3, $4, $5, $6)", 6,
                      nullptr));
    PQclear(PQexec(connection, "BEGIN"));
    const char* values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = kRow[i].c_str();
    }
    for (auto _ : state) {
        PGresult* result = PQexecPrepared(connection, "insert", 6, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            state.SkipWithError(PQresultErrorMessage(result));
            PQclear(result);
            break;
        }
        PQclear(result);
    }
    PQclear(PQexec(connection, "COMMIT"));
    PQfinish(connection);
    state.SetItemsProcessed(state.iterations());
}

void BM_PostgresRecordsetByName(benchmark::State& state) {
    BenchSchema schema;
    if (schema.Uri().empty()) {
        state.SkipWithError("KOLVE_PG_URI is not set");
        return;
    }
    {
        AdoConnection connection(schema.Uri());
        connection.Open();
        connection.SetBatchSize(static_cast<std::size_t>(state.range(0)));
        AdoRecordset rs(connection);
        rs.Open("SELECT * FROM tblList_Accessed_Items");
        for (auto _ : state) {
            rs.AddNew();
            for (int i = 0; i < 6; ++i) {
                rs.Fields(kColumns[i]) = kRow[i];
            }
            rs.Update();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int kCopyRows = 1000000;

// Empties the report table between timed imports on the server.
void Truncate(const std::string& uri) {
    AdoConnection connection(uri);
    connection.Open();
    connection.Execute("TRUNCATE \"tblList_Accessed_Items\"");
}

// The ceiling of the server path: one COPY of the same kCopyRows rows,
// sent in pieces of 64 KiB.
void BM_PostgresBareCopy(benchmark::State& state) {
    BenchSchema schema;
    if (schema.Uri().empty()) {
        state.SkipWithError("KOLVE_PG_URI is not set");
        return;
    }
    for (auto _ : state) {
        PGconn* connection = PQconnectdb(schema.Uri().c_str());
        PGresult* start = PQexec(connection,
                                 "COPY \"tblList_Accessed_Items\" (\"SiteName\", \"ListName\", "
                                 "\"Item URL\", \"Accessed By\", \"Accessed Date\", "
                                 "\"Accessed Time\") FROM STDIN");
        bool copying = PQresultStatus(start) == PGRES_COPY_IN;
        PQclear(start);
        if (!copying) {
            state.SkipWithError(PQerrorMessage(connection));
            PQfinish(connection);
            break;
        }
        // The rows are alike: their COPY text is formed once, so this costs
        // only the sending and the server's work.
        std::string line;
        for (int i = 0; i < 6; ++i) {
            line += i > 0 ? "\t" : "";
            for (char c : kRow[i]) {
                line += c == '\\' ? "\\\\" : std::string(1, c);
            }
        }
        line += '\n';
        std::string piece;
        for (int n = 0; n < kCopyRows; ++n) {
            piece += line;
            if (piece.size() >= 64 * 1024) {
                PQputCopyData(connection, piece.data(), static_cast<int>(piece.size()));
                piece.clear();
            }
        }
        PQputCopyData(connection, piece.data(), static_cast<int>(piece.size()));
        PQputCopyEnd(connection, nullptr);
        while (PGresult* result = PQgetResult(connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK) {
                state.SkipWithError(PQresultErrorMessage(result));
            }
            PQclear(result);
        }
        PQfinish(connection);
        state.PauseTiming();
        Truncate(schema.Uri());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCopyRows);
}

// The same rows through the record set by name, committed in batches of
// the default size, opened and closed as an import does.
void BM_PostgresRecordsetCopy(benchmark::State& state) {
    BenchSchema schema;
    if (schema.Uri().empty()) {
        state.SkipWithError("KOLVE_PG_URI is not set");
        return;
    }
    for (auto _ : state) {
        {
            AdoConnection connection(schema.Uri());
            connection.Open();
            AdoRecordset rs(connection);
            rs.Open("SELECT * FROM tblList_Accessed_Items");
            for (int n = 0; n < kCopyRows; ++n) {
                rs.AddNew();
                for (int i = 0; i < 6; ++i) {
                    rs.Fields(kColumns[i]) = kRow[i];
                }
                rs.Update();
            }
        }
        state.PauseTiming();
        Truncate(schema.Uri());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCopyRows);
}

}  // namespace

BENCHMARK(BM_SqliteBareInsertLoop)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteBareInsertLoopWal)
    ->Arg(0)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SqliteBareInsertLoopFullSync)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SqliteRecordsetByName)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SqliteRecordsetByPosition)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostgresBarePreparedInsertLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PostgresRecordsetByName)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One import of a million rows each, repeated so the best can be taken on a
// loaded machine; the two run back to back so they share its conditions.
BENCHMARK(BM_PostgresBareCopy)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PostgresRecordsetCopy)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
