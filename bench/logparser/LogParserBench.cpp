// The usage-log import, step by step: one pass over the mapped file (the
// ceiling), the walk, the walk with the site tests, and the import into
// SQLite next to a bare prepared insert loop of the same rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "RowFilter.h"
#include "SiteResolver.h"
#include "UsageLogReader.h"

namespace {

constexpr std::uint64_t kWalkEntries = 1'000'000;
constexpr std::uint64_t kImportEntries = 200'000;

void Put16(std::string& b, std::size_t at, std::size_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// A log of one farm's traffic: several host names of the site, a foreign
// host, webs and sub-webs, lists, documents and pages.
void WriteLog(const std::string& path, std::uint64_t entries) {
    static const std::array<const char*, 5> hosts = {
        "http://portal", "http://Portal", "http://srv01", "http://10.0.0.5", "http://extranet"};
    static const std::array<const char*, 4> webs = {"", "sites/team", "sites/team/projects",
                                                    "sites/hr"};
    static const std::array<const char*, 8> docs = {"default.aspx",
                                                    "Lists/Tasks/AllItems.aspx",
                                                    "Lists/Tasks/DispForm.aspx",
                                                    "Shared Documents/Budget 2026.xlsx",
                                                    "_layouts/settings.aspx",
                                                    "logo.gif",
                                                    "Lists/Announcements/AllItems.aspx",
                                                    "Shared Documents/Caf\xE9 menu.docx"};
    std::mt19937_64 rng(42);
    std::ofstream out(path, std::ios::binary);
    std::string e;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::string site = hosts[rng() % hosts.size()];
        const std::string web = webs[rng() % webs.size()];
        const std::string doc = docs[rng() % docs.size()];
        const std::string user = "CONTOSO\\user" + std::to_string(rng() % 500);
        const std::string query = (rng() % 4 == 0) ? "ID=" + std::to_string(rng() % 1000) : "";
        const std::string referrer = "http://portal/" + web;
        const std::string agent = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)";
        e.assign(84, '\0');
        const std::size_t total = 91 + site.size() + web.size() + doc.size() + user.size() +
                                  query.size() + referrer.size() + agent.size();
        Put16(e, 6, total);
        Put16(e, 8, site.size());
        Put16(e, 10, web.size());
        Put16(e, 12, doc.size());
        Put16(e, 22, user.size());
        Put16(e, 24, query.size());
        Put16(e, 26, referrer.size());
        Put16(e, 28, agent.size());
        e[36] = '\r';
        e[37] = '\n';
        char time[9];
        std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(i / 3600 % 24),
                      unsigned(i / 60 % 60), unsigned(i % 60));
        std::memcpy(&e[75], time, 8);
        for (const std::string* s : {&site, &web, &doc, &user, &query, &referrer, &agent}) {
            e += *s;
            e += '\0';
        }
        out.write(e.data(), static_cast<std::streamsize>(e.size()));
    }
    if (!out) {
        throw std::runtime_error("cannot write the benchmark log");
    }
}

constexpr const char* kFarm = R"({
  "computerName": "SRV01",
  "virtualServers": [
    {"urls": ["http://portal"], "hostName": "portal", "port": 80, "iisInstanceId": 1}],
  "metabase": {"1": {"ServerBindings": [":80:", "10.0.0.5:80:", ":80:portal"]}}})";

// The generated files, made once per run and removed at its end.
class Files {
  public:
    static Files& Get() {
        static Files files;
        return files;
    }
    std::string dir, walkLog, importLog, farm;

  private:
    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-logparser-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir = pattern;
        walkLog = dir + "/walk.log";
        importLog = dir + "/import.log";
        farm = dir + "/farm.json";
        WriteLog(walkLog, kWalkEntries);
        WriteLog(importLog, kImportEntries);
        std::ofstream(farm) << kFarm;
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void SetCounters(benchmark::State& state, std::uint64_t entries, std::uint64_t bytes) {
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

// The ceiling: every byte of the mapped file read once.
void BM_MappedFilePass(benchmark::State& state) {
    const std::string& path = Files::Get().walkLog;
    int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    for (auto _ : state) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        const auto* bytes = static_cast<const unsigned char*>(p);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
        ::munmap(p, size);
    }
    ::close(fd);
    SetCounters(state, kWalkEntries, size);
}
BENCHMARK(BM_MappedFilePass)->Unit(benchmark::kMillisecond);

// The walk with every entry checked and its texts decoded.
void BM_Walk(benchmark::State& state) {
    DUVEzo::UsageLogEntry entry;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        DUVEzo::UsageLogReader reader;
        if (reader.OpenLog(Files::Get().walkLog) != 0) {
            state.SkipWithError("cannot open the log");
            return;
        }
        bytes = reader.Size();
        std::uint64_t n = 0;
        while (reader.NextEntry(entry) == DUVEzo::UsageLogReader::kEntry) {
            ++n;
        }
        if (n != kWalkEntries) {
            state.SkipWithError("walk ended early");
            return;
        }
        reader.CloseLog();
    }
    SetCounters(state, kWalkEntries, bytes);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

// The walk with the site tests of a report, no database.
void BM_WalkWithSiteTests(benchmark::State& state) {
    const bool visits = state.range(0) == 1;
    const auto type = static_cast<std::int32_t>(state.range(1));
    const std::string webURL = "http://portal/sites/team";
    DUVEzo::LowerCaser lower;
    DUVEzo::platform::FarmTopology farm = DUVEzo::OpenFarm(Files::Get().farm, webURL);
    DUVEzo::VirtualServerInfo site = DUVEzo::ResolveSite(webURL, farm);
    DUVEzo::UsageLogEntry entry;
    std::uint64_t bytes = 0, kept = 0;
    for (auto _ : state) {
        DUVEzo::BindingAddresses bindings(site, webURL + "/", farm.ComputerName(), lower);
        DUVEzo::RowFilter filter(visits ? "List Visits" : "Hits", type, webURL, "Tasks",
                                 "Lists/Tasks", "2026-12-22", bindings, lower);
        DUVEzo::UsageLogReader reader;
        reader.OpenLog(Files::Get().walkLog);
        bytes = reader.Size();
        kept = 0;
        while (reader.NextEntry(entry) == DUVEzo::UsageLogReader::kEntry) {
            kept += filter.Test(entry) != nullptr;
        }
        reader.CloseLog();
    }
    SetCounters(state, kWalkEntries, bytes);
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_WalkWithSiteTests)
    ->ArgNames({"visits", "type"})
    ->Args({1, 1})
    ->Args({1, 3})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond);

// The rows an import of the import log adds, as the filter gives them.
std::vector<std::array<std::string, 4>> HitsRows() {
    const std::string webURL = "http://portal/sites/team";
    DUVEzo::LowerCaser lower;
    DUVEzo::platform::FarmTopology farm = DUVEzo::OpenFarm(Files::Get().farm, webURL);
    DUVEzo::VirtualServerInfo site = DUVEzo::ResolveSite(webURL, farm);
    DUVEzo::BindingAddresses bindings(site, webURL + "/", farm.ComputerName(), lower);
    DUVEzo::RowFilter filter("Hits", 2, webURL, "", "Lists/Tasks", "2026-12-22", bindings, lower);
    DUVEzo::UsageLogReader reader;
    reader.OpenLog(Files::Get().importLog);
    DUVEzo::UsageLogEntry entry;
    std::vector<std::array<std::string, 4>> rows;
    while (reader.NextEntry(entry) == DUVEzo::UsageLogReader::kEntry) {
        if (const DUVEzo::RowValues* row = filter.Test(entry)) {
            rows.push_back({std::string(row->Values[0]), std::string(row->Values[1]),
                            std::string(row->Values[2]), std::string(row->Values[3])});
        }
    }
    return rows;
}

std::string FreshDatabase(const std::string& name) {
    const std::string path = Files::Get().dir + "/" + name;
    std::filesystem::remove(path);
    Zorvat::Application::Data::AdoConnection c(path);
    c.OpenOrCreate();
    Zorvat::Application::Data::CreateReportSchema(c);
    c.Close();
    return path;
}

std::size_t DefaultBatchSize() {
    Zorvat::Application::Data::AdoConnection c(FreshDatabase("batch.db"));
    c.Open();
    return c.BatchSize();
}

// What the import is measured against: the same rows through one prepared
// statement, committed in batches of the library's default size.
void BM_BareSqliteInsert(benchmark::State& state) {
    const auto rows = HitsRows();
    const std::size_t batch = DefaultBatchSize();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshDatabase("bare.db");
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"tblList_Hits_Summary\" (\"SiteName\", \"ListName\", "
                           "\"List URL\", \"Last Accessed Date\") VALUES (?, ?, ?, ?)",
                           -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::size_t inBatch = 0;
        for (const auto& row : rows) {
            for (int c = 0; c < 4; ++c) {
                sqlite3_bind_text(insert, c + 1, row[c].data(), static_cast<int>(row[c].size()),
                                  SQLITE_STATIC);
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (++inBatch == batch) {
                sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
                inBatch = 0;
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import of the same log and rows through Parse.
void BM_ImportIntoSqlite(benchmark::State& state) {
    DUVEzo::LogParser parser;
    parser.SetFarmFile(Files::Get().farm);
    std::uint64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshDatabase("import.db");
        state.ResumeTiming();
        if (parser.Parse("Hits", Files::Get().importLog, path, "2026-12-22",
                         "http://portal/sites/team", "", "Lists/Tasks", 2) != 1) {
            state.SkipWithError("import failed");
            return;
        }
        rows = parser.RowsAdded();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportIntoSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
