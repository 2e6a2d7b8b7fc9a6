// Four reports printed to PDF by one thread after another, and by four
// threads at once: the pages are drawn on the calling threads, so the four
// should take little more than one. Each report is a grid of its own thread
// (2,000 rows of six columns, about 60 pages), printed silently; the figure
// that matters is reports per second (items_per_second).
#include <KOLVEPreview/kolve_preview.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "QtBenchEnvironment.h"

namespace {

constexpr int kReports = 4;
constexpr int kRows = 2000;
constexpr int kCols = 6;

int32_t Refuse(void* failed, const char*, const char*) {
    *static_cast<bool*>(failed) = true;
    return 1;
}

// One report of this thread into pdf; false when anything failed.
bool PrintReport(const std::string& pdf) {
    bool failed = false;
    KOLVEPreview_SetMessageHandler(&Refuse, &failed);
    KOLVEPreview_SetSilentPrint(1);
    kolve_grid* grid = KOLVEPreview_CreateGrid(kRows + 1, kCols);
    for (int r = 0; r <= kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const std::string text =
                r == 0 ? "Column " + std::to_string(c)
                       : "row " + std::to_string(r) + " cell " + std::to_string(c);
            failed |= KOLVEPreview_GridSetText(grid, r, c, text.c_str()) != 0;
        }
    }
    failed |= KOLVEPreview_GridAutoSize(grid) != 0;
    failed |= KOLVEPreview_RegisterPdfPrinter("PDF", pdf.c_str()) != 0;
    failed |= KOLVEPreview_SetCurrentPrinter("PDF") != 0;
    kolve_object* printer = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
    auto call = [&](const char* name, int32_t kind, kolve_variant arg) {
        int32_t id = 0;
        failed |= KOLVEPreview_GetIDsOfNames(printer, name, &id) != 0 ||
                  KOLVEPreview_Invoke(printer, id, kind, &arg, 1, nullptr) != 0;
    };
    kolve_variant arg{};
    arg.type = KOLVE_VT_OBJECT;
    arg.value.object = grid;
    call("SourceGrid", KOLVE_INVOKE_PROPERTYPUTREF, arg);
    arg = kolve_variant{};
    arg.type = KOLVE_VT_BOOL;
    call("PrintReport", KOLVE_INVOKE_METHOD, arg);
    KOLVEPreview_Release(printer);
    KOLVEPreview_ReleaseGrid(grid);
    return !failed;
}

// A scratch folder made without Qt: the host's main thread stays free of Qt,
// as a C host's is, so the application Qt sees is the library's own.
class Scratch {
  public:
    Scratch() {
        std::string name = (std::filesystem::temp_directory_path() / "kolve-threads-XXXXXX");
        if (mkdtemp(name.data()) != nullptr) {
            path_ = name;
        }
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string Pdf(int i) const { return (path_ / ("r" + std::to_string(i) + ".pdf")).string(); }

  private:
    std::filesystem::path path_;
};

void BM_FourReportsOneThread(benchmark::State& state) {
    const Scratch folder;
    for (auto _ : state) {
        // On a thread of its own, as each of the four below is.
        std::thread worker([&] {
            for (int i = 0; i < kReports; ++i) {
                if (!PrintReport(folder.Pdf(i))) {
                    state.SkipWithError("a print failed");
                }
            }
        });
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}

void BM_FourReportsFourThreads(benchmark::State& state) {
    const Scratch folder;
    for (auto _ : state) {
        std::vector<std::thread> workers;
        std::vector<char> ok(kReports, 0);
        for (int i = 0; i < kReports; ++i) {
            workers.emplace_back([&, i] { ok[i] = PrintReport(folder.Pdf(i)); });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        for (char good : ok) {
            if (!good) {
                state.SkipWithError("a print failed");
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}

BENCHMARK(BM_FourReportsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourReportsFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    kolvebench::PrepareQtEnvironment();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
