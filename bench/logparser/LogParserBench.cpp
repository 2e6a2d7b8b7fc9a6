// The usage-log walk against its ceiling, on one generated log: one pass
// over the mapped file, the walk with every entry checked and decoded, and
// the walk with the site tests of a report (no database).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <UsageLogGenerator.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "RowFilter.h"
#include "RowPipeline.h"
#include "SiteResolver.h"
#include "UsageLogReader.h"

#include "TempFolder.h"

namespace {

constexpr std::uint64_t kEntries = 1'000'000;

// The log and its farm file, made once per run and removed at its end.
class Files {
  public:
    static Files& Get() {
        static Files files;
        return files;
    }
    kolve_test::TempFolder temp{"bench-logparser"};
    std::string dir{temp.Path()}, log, farm;
    std::uint64_t entries = 0;

  private:
    Files() {
        log = dir + "/usage.log";
        farm = dir + "/farm.json";
        UsageLogGen::Options options;
        options.entries = kEntries;
        entries = UsageLogGen::Generator(options).WriteFile(log).entriesWritten;
        UsageLogGen::WriteFarmFile(farm);
    }
};

void SetCounters(benchmark::State& state, std::uint64_t bytes) {
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(Files::Get().entries),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

// The ceiling: the file mapped privately and every byte read once.
void BM_MappedFilePass(benchmark::State& state) {
    const std::string& path = Files::Get().log;
    int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    for (auto _ : state) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("cannot map the log");
            break;
        }
        ::madvise(p, size, MADV_SEQUENTIAL);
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
    SetCounters(state, size);
}
BENCHMARK(BM_MappedFilePass)->Unit(benchmark::kMillisecond);

// The walk as the import drives it: open, every entry checked and its
// five texts decoded into UTF-8, close.
void BM_Walk(benchmark::State& state) {
    DUVEzo::UsageLogEntry entry;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        DUVEzo::UsageLogReader reader;
        if (reader.OpenLog(Files::Get().log) != 0) {
            state.SkipWithError("cannot open the log");
            return;
        }
        bytes = reader.Size();
        std::uint64_t n = 0;
        while (reader.NextEntry(entry) == DUVEzo::UsageLogReader::kEntry) {
            ++n;
        }
        reader.CloseLog();
        if (n != Files::Get().entries) {
            state.SkipWithError("walk ended early");
            return;
        }
    }
    SetCounters(state, bytes);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

// The walk with the site tests of one report and selector, as Parse runs
// them, with no database behind.
void BM_WalkWithSiteTests(benchmark::State& state) {
    const bool visits = state.range(0) == 1;
    const auto type = static_cast<std::int32_t>(state.range(1));
    const std::string webURL = std::string(UsageLogGen::RootWebUrl) + "/sites/team";
    DUVEzo::LowerCaser lower;
    DUVEzo::platform::FarmTopology farm = DUVEzo::OpenFarm(Files::Get().farm, webURL);
    DUVEzo::VirtualServerInfo site = DUVEzo::ResolveSite(webURL, farm);
    DUVEzo::UsageLogEntryView entry;
    DUVEzo::EntryDecoder decoder;
    std::uint64_t bytes = 0, kept = 0;
    for (auto _ : state) {
        DUVEzo::BindingAddresses bindings(site, webURL + "/", farm.ComputerName(), lower);
        DUVEzo::RowFilter filter(visits ? "List Visits" : "Hits", type, webURL, "Tasks",
                                 "Lists/Tasks", "2026-12-22", bindings, lower);
        DUVEzo::UsageLogReader reader;
        if (reader.OpenLog(Files::Get().log) != 0) {
            state.SkipWithError("cannot open the log");
            return;
        }
        bytes = reader.Size();
        kept = 0;
        while (reader.NextEntry(entry) == DUVEzo::UsageLogReader::kEntry) {
            kept += filter.Test(decoder.Decode(entry)) != nullptr;
        }
        reader.CloseLog();
    }
    SetCounters(state, bytes);
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_WalkWithSiteTests)
    ->ArgNames({"visits", "type"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond);

// The walker as an import drives it (web and type of the import benchmark):
// the site tests, the rows into chunks, and with digests:1 the hash of the
// walked bytes; a second thread takes the chunks and gives them back.
void BM_WalkRows(benchmark::State& state) {
    const bool digests = state.range(0) == 1;
    const std::string webURL(UsageLogGen::RootWebUrl);
    DUVEzo::LowerCaser lower;
    DUVEzo::platform::FarmTopology farm = DUVEzo::OpenFarm(Files::Get().farm, webURL);
    DUVEzo::VirtualServerInfo site = DUVEzo::ResolveSite(webURL, farm);
    std::uint64_t bytes = 0, rows = 0;
    for (auto _ : state) {
        DUVEzo::BindingAddresses bindings(site, webURL + "/", farm.ComputerName(), lower);
        DUVEzo::RowFilter filter("List Visits", 3, webURL, "", "", "2026-12-22", bindings, lower);
        DUVEzo::UsageLogReader reader;
        if (reader.OpenLog(Files::Get().log) != 0) {
            state.SkipWithError("cannot open the log");
            return;
        }
        if (digests) {
            reader.HashWalkedBytes(DUVEzo::Xxh64());
        }
        bytes = reader.Size();
        rows = 0;
        DUVEzo::RowQueue queue(16);
        {
            DUVEzo::WalkerThread walker({reader, filter, 6, digests, 50'000}, queue);
            for (;;) {
                DUVEzo::RowChunk chunk = queue.Pop();
                rows += chunk.Rows();
                const bool last = chunk.last;
                queue.Recycle(std::move(chunk));
                if (last) {
                    break;
                }
            }
        }
        reader.CloseLog();
    }
    SetCounters(state, bytes);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_WalkRows)
    ->ArgName("digests")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
