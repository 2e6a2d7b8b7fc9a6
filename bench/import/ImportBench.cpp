// The whole import of a generated day of 1,000,000 entries as kolve-import
// runs it (its record of each batch's progress included), beside its
// ceiling: the same rows written by a bare program straight through the
// database's own API (into SQLite a process of its own that inserts them 16
// to a prepared statement in one transaction, against a whole kolve-import
// process; into PostgreSQL one COPY). And a folder of 16 days of 200,000
// entries imported with one job and with eight; the eight-job run into
// PostgreSQL as a process, beside eight psql processes that COPY the same
// rows into one table at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <DUVEzo/LogParser.h>
#include <UsageLogGenerator.h>
#include <Zorvat/Application/Data.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTuning.h"
#include "ImportOptions.h"
#include "ImportRun.h"
#include "ScratchDatabase.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
namespace Data = Zorvat::Application::Data;

namespace {

// Times imports against faster ways of storing the same rows and prints how near they come. A
// benchmark rebuilds its database while timing is paused, then times either RunImport or a bare
// loop, and Report publishes the outcome as a rows/s counter. The log, the farm file and the rows
// for the bare loops sit in one shared Fixture, filled on first use. ShareReporter picks the
// rows/s counters up as runs finish, and main has it print the ratios once every benchmark has
// run.
constexpr std::uint64_t kEntries = 1'000'000;
// The columns stand in the order of Row's six strings, since BareSqliteInsert binds string i to
// placeholder i + 1.
constexpr const char* kInsert =
    "INSERT INTO tblList_Accessed_Items (\"SiteName\", \"ListName\", \"Item URL\", "
    "\"Accessed By\", \"Accessed Date\", \"Accessed Time\") VALUES (?, ?, ?, ?, ?, ?)";
using Row = std::array<std::string, 6>;

// One log, its farm and the rows its import gives, made once per process.
struct Fixture {
    // Members are initialised in the order they are declared, so temp must stay above folder and
    // folder above logFolder: each path is built from the one before it.
    kolve_test::TempFolder temp{"bench-import"};
    fs::path folder{temp.Path()};
    fs::path logFolder{folder / "day"};
    std::string log;
    std::string farm;
    std::vector<Row> rows;

    // Leaves rows empty; Rows fills it later, so a run of the import benchmarks alone does not pay
    // for reading the rows back.
    Fixture() {
        fs::create_directories(logFolder);
        log = (logFolder / "day.log").string();
        farm = (folder / "farm.json").string();
        UsageLogGen::Generator({kEntries, 1, {}}).WriteFile(log);
        UsageLogGen::WriteFarmFile(farm);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Takes a SQLite path or a PostgreSQL URI. The connection is closed again before the import or the
// bare loop opens its own.
void CreateSchema(const std::string& database) {
    Data::AdoConnection connection(database);
    if (!connection.OpenOrCreate()) {
        throw std::runtime_error("cannot open " + database);
    }
    Data::CreateReportSchema(connection);
    connection.Close();
}

// Imports logs as kolve-import does; gives the rows its lines say were added.
std::uint64_t RunImport(const std::string& database, const std::vector<std::string>& logs,
                        unsigned jobs) {
    Fixture& f = Shared();
    KolveImport::ImportOptions options;
    options.report = "List Visits";
    options.logs = logs;
    options.database = database;
    options.date = "2026-12-22";
    options.webUrl = "http://portal";
    options.type = 3;
    options.farmFile = f.farm;
    options.quiet = true;
    options.jobs = jobs;
    // The import's output is caught here because it is the source of the row count, and of the
    // error text when the status is not 0.
    std::ostringstream out;
    std::FILE* err = std::fopen("/dev/null", "w");
    const int status = KolveImport::RunImports(options, {out, err, false});
    std::fclose(err);
    if (status != 0) {
        throw std::runtime_error("import failed: " + out.str());
    }
    // "path TAB result TAB N rows added", one line per log.
    std::uint64_t rows = 0;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        // For "path TAB result TAB 1000 rows added" the text after the last tab is "1000 rows
        // added", and stoull stops at the blank and gives 1000. A line with no number there makes
        // stoull throw, which ends the run instead of counting it as zero.
        rows += std::stoull(line.substr(line.rfind('\t') + 1));
    }
    return rows;
}

// The day's folder holds its one log: as a folder, the lines tell the rows.
std::uint64_t Import(const std::string& database) {
    return RunImport(database, {Shared().logFolder.string()}, 1);
}

std::vector<Row> ReadRows(const std::string& database) {
    std::vector<Row> rows;
    sqlite3* raw = nullptr;
    sqlite3_open(database.c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT * FROM tblList_Accessed_Items", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < 6; ++i) {
            const auto* text = sqlite3_column_text(st, i);
            row[static_cast<std::size_t>(i)] = text ? reinterpret_cast<const char*>(text) : "";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return rows;
}

// The rows of one import, read back once for the bare loops.
const std::vector<Row>& Rows() {
    Fixture& f = Shared();
    if (!f.rows.empty()) {
        return f.rows;
    }
    const std::string db = (f.folder / "rows.db").string();
    CreateSchema(db);
    Import(db);
    f.rows = ReadRows(db);
    fs::remove(db);
    return f.rows;
}

std::string FreshSqlite(const std::string& name) {
    const fs::path db = Shared().folder / name;
    // The side files go with the database: SQLite could otherwise take a journal left by an
    // earlier file of this name as belonging to the new one. Removing a file that is not there is
    // no error.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(db.string() + suffix);
    }
    CreateSchema(db.string());
    return db.string();
}

extern "C" char** environ;

// A program started through /usr/bin/time, which tells its peak memory: a
// child spawned from here would count this process's own peak as its own
// (the kernel keeps the largest of the images a process has had).
struct Child {
    pid_t pid;
    std::string name;
    std::string peakFile;
};

Child StartProcess(const std::vector<std::string>& args) {
    static int started = 0;
    Child child{0, args[0], (Shared().folder / ("peak-" + std::to_string(++started))).string()};
    std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", "-o", child.peakFile};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return child;
}

// Waits for a program's end; its peak resident set in KiB. A failure
// throws, so a benchmark never times a program that did not do its work.
long WaitProcess(const Child& child) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for " + child.name);
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(child.name + " failed");
    }
    long kib = 0;
    std::ifstream(child.peakFile) >> kib;
    return kib;
}

long RunProcess(const std::vector<std::string>& args) {
    return WaitProcess(StartProcess(args));
}

std::vector<std::string> ImportCommand(const std::string& database, const std::string& logs,
                                       unsigned jobs) {
    return {KOLVE_IMPORT_EXE,
            "--report",
            "List Visits",
            "--db",
            database,
            "--date",
            "2026-12-22",
            "--web",
            "http://portal",
            "--list",
            "",
            "--folder",
            "",
            "--type",
            "3",
            "--farm",
            Shared().farm,
            "--quiet",
            "--jobs",
            std::to_string(jobs),
            logs};
}

// Rows in COPY's text format: one a line, values separated by tabs.
void AppendCopyRow(std::string& out, const Row& row);

void WriteRows(const std::string& path, const std::vector<Row>& rows, std::size_t first,
               std::size_t end) {
    std::string text;
    for (std::size_t r = first; r < end; ++r) {
        AppendCopyRow(text, rows[r]);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size())).flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The rows as the bare SQLite program reads them: each value its length and
// its bytes.
const std::string& RowsFile() {
    static const std::string path = [] {
        const std::string file = (Shared().folder / "rows.bin").string();
        std::string data;
        for (const Row& row : Rows()) {
            for (const std::string& value : row) {
                const auto size = static_cast<std::uint32_t>(value.size());
                data.append(reinterpret_cast<const char*>(&size), sizeof size);
                data += value;
            }
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out.write(data.data(), static_cast<std::streamsize>(data.size())).flush()) {
            throw std::runtime_error("cannot write " + file);
        }
        return file;
    }();
    return path;
}

// rows is the count of one iteration; the library multiplies it by the iterations and divides by
// the time. Three iterations of 1,000,000 rows in 6 seconds give 500,000 rows/s. ShareReporter
// looks the counter up by the name "rows/s", so the two must change together.
void Report(benchmark::State& state, std::uint64_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportSqlite(benchmark::State& state) {
    const std::uint64_t rows = Rows().size();
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string db = FreshSqlite("import.db");
        state.ResumeTiming();
        peak = RunProcess(ImportCommand(db, Shared().logFolder.string(), 1));
    }
    Report(state, rows);
    state.counters["peak MiB"] = static_cast<double>(peak) / 1024;
}

void BM_BareSqliteInsert(benchmark::State& state) {
    const std::string& rowsFile = RowsFile();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string db = FreshSqlite("bare.db");
        state.ResumeTiming();
        RunProcess({BARE_SQLITE_INSERT_EXE, rowsFile, db});
    }
    Report(state, Rows().size());
}

// PostgreSQL: a database of the bench's own on the server of KOLVE_PG_URI.
PGconn* PgConnect(const std::string& uri) {
    PGconn* c = PQconnectdb(uri.c_str());
    // Drops the server's notices, such as the one DROP TABLE IF EXISTS gives for each missing
    // table, which would otherwise land among the results on stderr.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    if (PQstatus(c) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish frees it. PQfinish
        // is needed even after a failed connect.
        const std::string error = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot reach " + uri + ": " + error);
    }
    return c;
}

// For statements that return no rows: a SELECT gives another status and would throw. The error
// text is kept by the connection, so it can still be read after PQclear.
void PgRun(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(c));
    }
}

// One database for all the PostgreSQL benchmarks, made on the first call. An empty URI tells the
// caller to skip.
std::string PgDatabase() {
    static kolve_test::ScratchDatabase database("bench_import");
    return database.Uri();
}

// New report tables and an empty ledger. The ledger's table is kept once an
// import made it: every import but a database's first finds it, and its
// making (a schema lock, the catalogue's column list, the index) is not
// what the comparison with a bare COPY is about.
void FreshPostgres(const std::string& uri) {
    PGconn* c = PgConnect(uri);
    PgRun(c, "DROP TABLE IF EXISTS \"tblList_Accessed_Items\", \"tblList_Hits_Summary\"");
    PgRun(c,
          "DO $$ BEGIN IF to_regclass('kolve_imported_logs') IS NOT NULL THEN "
          "TRUNCATE kolve_imported_logs; END IF; END $$");
    PQfinish(c);
    CreateSchema(uri);
}

// One row in COPY's text format.
void AppendCopyRow(std::string& out, const Row& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            out += '\t';
        }
        for (char ch : row[i]) {
            // Tab ends a field, newline ends a row and a backslash starts an escape, so these must
            // not appear raw in a value. CONTOSO\mary is sent with two backslashes; with one, the
            // server would read \m as a plain m. A value of \N likewise stays text instead of
            // turning into NULL.
            switch (ch) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    out += ch;
            }
        }
    }
    out += '\n';
}

void BareCopy(const std::string& uri, const std::vector<Row>& rows) {
    PGconn* c = PgConnect(uri);
    // The names are quoted because PostgreSQL folds unquoted ones to lower case and would not find
    // this table.
    PGresult* r =
        PQexec(c,
               "COPY \"tblList_Accessed_Items\" (\"SiteName\", \"ListName\", \"Item "
               "URL\", \"Accessed By\", \"Accessed Date\", \"Accessed Time\") FROM STDIN");
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!copying) {
        PQfinish(c);
        throw std::runtime_error("COPY did not start");
    }
    std::string block;
    for (const Row& row : rows) {
        AppendCopyRow(block, row);
        // Rows are gathered and sent once the block passes 65,536 bytes, which saves a library
        // call per row and keeps memory small.
        if (block.size() > (1 << 16)) {
            PQputCopyData(c, block.data(), static_cast<int>(block.size()));
            block.clear();
        }
    }
    // Sends what is left below the limit after the last row.
    PQputCopyData(c, block.data(), static_cast<int>(block.size()));
    PQputCopyEnd(c, nullptr);
    // PQputCopyEnd only ends the stream; whether the server took the rows is known from this
    // result.
    r = PQgetResult(c);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(c);
    if (!ok) {
        throw std::runtime_error("COPY failed");
    }
}

void BM_ImportPostgres(benchmark::State& state) {
    const std::string uri = PgDatabase();
    if (uri.empty()) {
        state.SkipWithError("KOLVE_PG_URI not set");
        return;
    }
    std::uint64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshPostgres(uri);
        state.ResumeTiming();
        rows = Import(uri);
    }
    Report(state, rows);
}

void BM_BareCopyPostgres(benchmark::State& state) {
    const std::string uri = PgDatabase();
    if (uri.empty()) {
        state.SkipWithError("KOLVE_PG_URI not set");
        return;
    }
    // The rows come from an import into SQLite here too, so both bare loops write the same data.
    const std::vector<Row>& rows = Rows();
    for (auto _ : state) {
        state.PauseTiming();
        FreshPostgres(uri);
        state.ResumeTiming();
        BareCopy(uri, rows);
    }
    Report(state, rows.size());
}

// 16 days of 200,000 entries, made once per process.
constexpr int kFolderLogs = 16;
constexpr std::uint64_t kFolderEntries = 200'000;

// Writes 2026-11-01.log to 2026-11-16.log, 3,200,000 entries in all. The loop number goes to each
// generator, so no two logs are made with the same settings.
const std::string& Folder() {
    static const std::string folder = [] {
        const fs::path logs = Shared().folder / "month";
        fs::create_directories(logs);
        for (int i = 1; i <= kFolderLogs; ++i) {
            const std::string name =
                "2026-11-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".log";
            UsageLogGen::Generator({kFolderEntries, static_cast<std::uint64_t>(i), {}})
                .WriteFile(logs / name);
        }
        return logs.string();
    }();
    return folder;
}

// The rows of the folder's import, read once, in eight files of about the
// same size.
struct FolderRows {
    std::vector<std::string> paths;
    std::uint64_t rows = 0;
};

const FolderRows& FolderRowFiles() {
    static const FolderRows files = [] {
        const std::string db = FreshSqlite("folder-rows.db");
        RunImport(db, {Folder()}, 8);
        const std::vector<Row> rows = ReadRows(db);
        fs::remove(db);
        FolderRows made;
        made.rows = rows.size();
        constexpr std::size_t kParts = 8;
        for (std::size_t part = 0; part < kParts; ++part) {
            const std::string path =
                (Shared().folder / ("folder-rows-" + std::to_string(part) + ".tsv")).string();
            WriteRows(path, rows, rows.size() * part / kParts, rows.size() * (part + 1) / kParts);
            made.paths.push_back(path);
        }
        return made;
    }();
    return files;
}

void BM_FolderSqlite(benchmark::State& state) {
    const std::string& logs = Folder();
    std::uint64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string db = FreshSqlite("folder.db");
        state.ResumeTiming();
        // range(0) is the number of jobs, 1 or 8, from the Arg calls at the registration. The
        // result is the sum over all the folder's logs.
        rows = RunImport(db, {logs}, static_cast<unsigned>(state.range(0)));
    }
    Report(state, rows);
}

// The whole kolve-import process, as the ceiling's are; its peak memory too.
void BM_FolderPostgres(benchmark::State& state) {
    const std::string uri = PgDatabase();
    if (uri.empty()) {
        state.SkipWithError("KOLVE_PG_URI not set");
        return;
    }
    const std::string& logs = Folder();
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshPostgres(uri);
        state.ResumeTiming();
        peak = RunProcess(ImportCommand(uri, logs, static_cast<unsigned>(state.range(0))));
    }
    Report(state, FolderRowFiles().rows);
    state.counters["peak MiB"] = static_cast<double>(peak) / 1024;
}

// The folder's rows in eight files, each COPYed by a psql of its own, all at
// once into one table: what eight sessions can append to one table.
void BM_ParallelCopyPostgres(benchmark::State& state) {
    const std::string uri = PgDatabase();
    if (uri.empty()) {
        state.SkipWithError("KOLVE_PG_URI not set");
        return;
    }
    const FolderRows& files = FolderRowFiles();
    for (auto _ : state) {
        state.PauseTiming();
        FreshPostgres(uri);
        state.ResumeTiming();
        std::vector<Child> running;
        for (const std::string& file : files.paths) {
            running.push_back(StartProcess(
                {"/usr/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", uri, "-c",
                 "\\copy \"tblList_Accessed_Items\" (\"SiteName\", \"ListName\", \"Item URL\", "
                 "\"Accessed By\", \"Accessed Date\", \"Accessed Time\") FROM '" +
                     file + "'"}));
        }
        for (const Child& child : running) {
            WaitProcess(child);
        }
    }
    Report(state, files.rows);
}

}  // namespace

BENCHMARK(BM_ImportSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareCopyPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FolderSqlite)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_FolderPostgres)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_ParallelCopyPostgres)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

namespace {

// Prints, after the table, each import's rate as a share of its ceiling's
// measured in the same run: the figure the goal is set on. With repetitions
// the best repetition of each counts; the aggregate rows (mean, spread) do not.
class ShareReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, as the library's own main does.
    ShareReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) == 1 ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("rows/s");
            if (!run.error_occurred && run.run_type == Run::RT_Iteration &&
                rate != run.counters.end()) {
                // "BM_FolderSqlite/8/iterations:2/real_time": the name and
                // its argument.
                const std::string name = run.benchmark_name();
                // The example is cut to "BM_FolderSqlite/8", the form kGoals uses. A name without
                // "/iterations" is kept whole. A new key starts at 0, so the first rate replaces
                // it.
                double& best = rates_[name.substr(0, name.find("/iterations"))];
                best = std::max(best, rate->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintShares(std::ostream& out) const {
        struct Goal {
            const char* measured;
            const char* against;
            double goal;  // the least measured/against
        };
        static constexpr std::array<Goal, 5> kGoals = {{
            {"BM_ImportSqlite", "BM_BareSqliteInsert", 1.25},
            {"BM_ImportPostgres", "BM_BareCopyPostgres", 0.95},
            {"BM_FolderSqlite/8", "BM_FolderSqlite/1", 1.5},
            {"BM_FolderPostgres/8", "BM_ParallelCopyPostgres", 1.0},
            {"BM_FolderPostgres/8", "BM_FolderPostgres/1", 4.0},
        }};
        for (const Goal& g : kGoals) {
            const auto a = rates_.find(g.measured);
            const auto b = rates_.find(g.against);
            if (a == rates_.end() || b == rates_.end() || b->second <= 0) {
                continue;
            }
            const double ratio = a->second / b->second;
            out << g.measured << " / " << g.against << ": ";
            if (g.goal <= 1) {
                out << std::lround(100 * ratio) << " % (goal " << std::lround(100 * g.goal)
                    << " %)\n";
            } else {
                out << std::round(100 * ratio) / 100 << " times (goal " << g.goal << ")\n";
            }
        }
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // The imports run here in-process tune the engine as kolve-import's own
    // main does.
    KolveImport::TuneSqlite();
    // Each share compares two benchmarks: their repetitions are run in a
    // random order among each other's by default, so that a slow minute of
    // a shared machine does not fall on one of them only.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
        })) {
        args.insert(args.begin() + 1, interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintShares(std::cout);
    benchmark::Shutdown();
    return 0;
}
