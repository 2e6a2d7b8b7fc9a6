// kolve-report --pdf as a user runs it: a process of its own for each run,
// timed on the wall clock from start to exit. The CSV holds what the visits
// table holds (site, list, item address, user, date, time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A scratch folder of this run, removed at exit unless KOLVE_BENCH_KEEP is
// set (to look at the CSV and the PDF).
class ScratchFolder {
  public:
    ScratchFolder()
        : path_(fs::temp_directory_path() / ("kolve-report-bench-" + std::to_string(getpid()))) {
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        if (std::getenv("KOLVE_BENCH_KEEP")) {
            std::fprintf(stderr, "kept %s\n", path_.c_str());
            return;
        }
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

const fs::path& Folder() {
    static const ScratchFolder folder;
    return folder.Path();
}

// Writes rows like the importer's: the site, a list, the item's address as
// the log had it (several host names, 30 to 80 characters), the user (some
// with accents), the date and the time.
fs::path VisitsCsv(int rows) {
    const fs::path path = Folder() / ("visits-" + std::to_string(rows) + ".csv");
    if (fs::exists(path)) {
        return path;
    }
    static const char* const hosts[] = {"http://portal", "http://Portal:8080",
                                        "http://PORTAL.example.com", "http://10.0.0.5"};
    static const char* const webs[] = {"", "/sites/team", "/sites/hr", "/sites/team/projects"};
    static const char* const lists[] = {"Shared Documents", "Tasks", "Announcements", "Calendar"};
    static const char* const pages[] = {"DispForm.aspx", "AllItems.aspx", "EditForm.aspx"};
    static const char* const users[] = {"CONTOSO\\mary.smith", "CONTOSO\\fran\xC3\xA7ois",
                                        "CONTOSO\\j\xC3\xBCrgen", "NT AUTHORITY\\LOCAL SERVICE",
                                        "CONTOSO\\administrator"};
    std::mt19937 random(42);
    std::ofstream out(path, std::ios::binary);
    out << "SiteName,ListName,Item URL,Accessed By,Accessed Date,Accessed Time\n";
    char line[512];
    for (int i = 0; i < rows; ++i) {
        const char* list = lists[random() % 4];
        std::snprintf(line, sizeof line,
                      "http://portal/,%s,%s%s/Lists/%s/%s,%s,2026-12-22,%02d:%02d:%02d\n", list,
                      hosts[random() % 4], webs[random() % 4], list, pages[random() % 3],
                      users[random() % 5], i / 1800 % 24, i / 30 % 60, i % 60);
        out << line;
    }
    return path;
}

struct Outcome {
    int status = -1;
    double peakMiB = 0;
};

Outcome RunQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Outcome o;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            o.status = WEXITSTATUS(status);
            o.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return o;
}

int PdfPages(const fs::path& pdf) {
    const std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    int pages = -1;
    if (p) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) {
            std::sscanf(line, "Pages: %d", &pages);
        }
        pclose(p);
    }
    return pages;
}

void BM_ReportToPdf(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const fs::path csv = VisitsCsv(rows);
    const fs::path pdf = Folder() / "visits.pdf";
    std::vector<std::string> args = {KOLVE_REPORT_BIN, "--csv",      csv.string(),  "--pdf",
                                     pdf.string(),     "--title1",   "List Visits", "--date",
                                     "2026-12-22",     "--separator"};
    if (state.range(1) != 0) {
        args.emplace_back("--landscape");
    }
    double peak = 0;
    for (auto _ : state) {
        const Outcome o = RunQuiet(args);
        if (o.status != 0) {
            state.SkipWithError("kolve-report failed");
            return;
        }
        peak = std::max(peak, o.peakMiB);
    }
    const int pages = PdfPages(pdf);
    state.counters["rows"] = rows;
    state.counters["pages"] = pages;
    state.counters["pages/s"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows/s"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = peak;
}

// The same pages from a bare QPdfWriter program: the ceiling.
void BM_CeilingPdf(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const fs::path csv = VisitsCsv(rows);
    const fs::path pdf = Folder() / "ceiling.pdf";
    std::vector<std::string> args = {KOLVE_CEILING_BIN, csv.string(), pdf.string()};
    if (state.range(1) != 0) {
        args.emplace_back("landscape");
    }
    double peak = 0;
    for (auto _ : state) {
        const Outcome o = RunQuiet(args);
        if (o.status != 0) {
            state.SkipWithError("the ceiling program failed");
            return;
        }
        peak = std::max(peak, o.peakMiB);
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = PdfPages(pdf);
    state.counters["peak_MiB"] = peak;
}

// The same pages through the other PDF writers the report's own writer was
// measured against (0: the report's own, 1: libharu, 2: PoDoFo), where the
// ceiling program was built with them.
void BM_WriterPdf(benchmark::State& state) {
    static const char* const writers[] = {"kolve", "haru", "podofo"};
    const int rows = static_cast<int>(state.range(0));
    const char* writer = writers[state.range(1)];
    const fs::path csv = VisitsCsv(rows);
    const fs::path pdf = Folder() / (std::string(writer) + ".pdf");
    const std::vector<std::string> args = {KOLVE_CEILING_BIN, csv.string(), pdf.string(), writer};
    double peak = 0;
    for (auto _ : state) {
        const Outcome o = RunQuiet(args);
        if (o.status != 0) {
            state.SkipWithError("this writer is not in the ceiling program, or it failed");
            return;
        }
        peak = std::max(peak, o.peakMiB);
    }
    state.SetLabel(writer);
    state.counters["rows"] = rows;
    state.counters["pages"] = PdfPages(pdf);
    state.counters["peak_MiB"] = peak;
}

// LibreOffice's headless conversion of the same CSV, where it is installed
// (./run bench installs it).
void BM_LibreOfficePdf(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const fs::path csv = VisitsCsv(rows);
    const fs::path out = Folder() / "libreoffice";
    fs::create_directories(out);
    const char* candidates[] = {"/usr/bin/libreoffice", "/usr/bin/soffice",
                                "/usr/lib/libreoffice/program/soffice"};
    std::string program;
    for (const char* c : candidates) {
        if (access(c, X_OK) == 0) {
            program = c;
            break;
        }
    }
    if (program.empty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    // A profile of its own, made before the timing starts.
    const std::string profile =
        "-env:UserInstallation=file://" + (Folder() / "lo-profile").string();
    const std::vector<std::string> args = {program, profile,    "--headless", "--convert-to",
                                           "pdf",   "--outdir", out.string(), csv.string()};
    RunQuiet(args);
    double peak = 0;
    for (auto _ : state) {
        const Outcome o = RunQuiet(args);
        if (o.status != 0) {
            state.SkipWithError("LibreOffice failed");
            return;
        }
        peak = std::max(peak, o.peakMiB);
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = PdfPages(out / (csv.stem().string() + ".pdf"));
    state.counters["peak_MiB"] = peak;
}

// 40,000 rows is the report of the goal; 20 rows show the fixed cost of a
// run (start-up, fonts, the status window's one-second start). In portrait
// the item addresses push the columns into bands (three pages a row band);
// in landscape every page holds all six columns.
BENCHMARK(BM_ReportToPdf)
    ->ArgNames({"rows", "landscape"})
    ->Args({20, 0})
    ->Args({40000, 0})
    ->Args({40000, 1})
    ->Args({400000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CeilingPdf)
    ->ArgNames({"rows", "landscape"})
    ->Args({40000, 0})
    ->Args({40000, 1})
    ->Args({400000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_WriterPdf)
    ->ArgNames({"rows", "writer"})
    ->Args({40000, 0})
    ->Args({40000, 1})
    ->Args({40000, 2})
    ->Args({400000, 0})
    ->Args({400000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_LibreOfficePdf)
    ->ArgName("rows")
    ->Arg(40000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
