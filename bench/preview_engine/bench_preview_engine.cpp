// The page engine's speed: the layout step on a million-row grid, and a
// thousand-page direct print into a PDF file (pages per second and the
// process's peak memory).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include "QtBenchEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "core/PrintControlVariables.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/draw/PictureBox.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {
namespace {

// Windows that only lend their controls, as the real ones do.
class BenchPreview : public PreviewWindow {
  public:
    BenchPreview() { box.SetAutoSize(true); }
    bool IsLoaded() const override { return true; }
    void ShowModal() override {}
    void Unload() override {}
    QWidget* OwnerWidget() override { return nullptr; }
    bool MoveEnabled(MoveButton button) override { return move[static_cast<int>(button)]; }
    void SetMoveEnabled(MoveButton button, bool enabled) override {
        move[static_cast<int>(button)] = enabled;
    }
    void RefreshPageLabel() override {}
    QString PageLabelCaption() override { return label; }
    void SetPageLabelCaption(const QString& caption) override { label = caption; }
    void CopyMorePagesA(float, float, float, float) override {}
    GridControl& GData() override { return grid; }
    PictureBox& pbTemp() override { return box; }

    bool move[4] = {};
    QString label;
    FlexGrid grid;
    PictureBox box;
};

class BenchPrintStatus : public PrintStatusWindow {
  public:
    BenchPrintStatus() { box.SetAutoSize(true); }
    bool IsLoaded() const override { return true; }
    void ShowModal() override {}
    void Unload() override {}
    QWidget* OwnerWidget() override { return nullptr; }
    QString StatusCaption() const override { return caption; }
    void SetStatusCaption(const QString& text) override { caption = text; }
    double ProgressMin() const override { return 0; }
    double ProgressMax() const override { return 100; }
    double ProgressValue() const override { return value; }
    void SetProgressValue(double v) override { value = v; }
    GridControl& SData() override { return grid; }
    PictureBox& pbSource() override { return box; }

    QString caption;
    double value = 0;
    FlexGrid grid;
    PictureBox box;
};

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// A field of /proc/self/status ("VmRSS", "VmHWM") in MiB; 0 when unreadable.
double StatusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// Starts the process's peak resident size afresh (VmHWM back to VmRSS), so
// the peak read after a job is the job's own, with the report grid in it.
void ResetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
    }
}

void UseStandInWindows() {
    WindowFactory factory;
    factory.makePreview = [] { return std::make_unique<BenchPreview>(); };
    factory.makePrintStatus = [] { return std::make_unique<BenchPrintStatus>(); };
    RegisterWindowFactory(std::move(factory));
    // A failure must show, not wait for a click on an invisible box.
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return msgbox::kOk;
    });
}

// A report of `pages` pages of 30 rows and 6 columns on an A4 printer.
void PrintAllPagesOn(benchmark::State& state, Printer& printer) {
    const int pages = static_cast<int>(state.range(0));
    Printers::SetCurrent(printer);
    UseStandInWindows();

    // H = 16118 - 3000; heading plus 30 rows of cost 420 fill it, a 31st would not.
    FlexGrid grid(pages * 30 + 1, 6);
    for (int r = 0; r < grid.Rows(); ++r) {
        grid.SetRowHeight(r, 390);
        for (int c = 0; c < 6; ++c) {
            grid.SetTextMatrix(r, c,
                               r == 0 ? QStringLiteral("Column %1").arg(c)
                                      : QStringLiteral("R%1 C%2").arg(r).arg(c));
        }
    }
    for (int c = 0; c < 6; ++c) {
        grid.SetColWidth(c, 1500);
    }
    PrintControlVariables& s = Settings();
    s.objSourceGrid = &grid;
    s.iFixedRows = 1;
    s.strPageNoPos = QStringLiteral("Bottom Right");
    s.strTitle1 = QStringLiteral("Visits by list");
    s.strTitle1Font = s.strTitle2Font = s.strTitle3Font = QStringLiteral("Times New Roman");
    s.iTitle1Size = 16;
    s.iTitle2Size = 12;
    s.iTitle3Size = 10;
    s.iTitle1Align = s.iTitle2Align = s.iTitle3Align = 2;
    s.strTitle2 = QStringLiteral("http://portal/sites/team");
    s.strTitle3 = QStringLiteral("Shared Documents");
    s.strCurrDate = QStringLiteral("12/22/2026");
    s.strCurrDateFont = QStringLiteral("Times New Roman");
    s.iCurrDateSize = 10;
    s.lLeftMargin = s.lRightMargin = 100;
    s.bTitleSeprator = true;

    CalculagePrintDataSettings();
    if (s.iTotalPages != pages) {
        state.SkipWithError("the report did not lay out to the expected pages");
        return;
    }
    s.bPreviewMode = false;
    PrintStatusWindow& status = s.frmPrintStatus();
    ResetPeakMemory();
    const double before = StatusMiB("VmRSS");
    for (auto _ : state) {
        PrintAllPages(status.SData(), status.pbSource());
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    // The process's peak so far, the peak during the job, and what the job
    // added to the resident size it started with (grid and record included).
    state.counters["peak_MiB"] = PeakMemoryMiB();
    state.counters["job_peak_MiB"] = StatusMiB("VmHWM");
    state.counters["job_growth_MiB"] = StatusMiB("VmHWM") - before;
    state.counters["sheets"] = printer.SheetsPrinted() / static_cast<double>(state.iterations());
    s.Reset();
    Printers::UnregisterAll();
}

void BM_PrintAllPagesToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    PrintAllPagesOn(state, Printers::RegisterPdfPrinter(QStringLiteral("Bench PDF"),
                                                        dir.filePath("report.pdf")));
}
BENCHMARK(BM_PrintAllPagesToPdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same job on a printer that only records its sheets: the engine's own
// share (page copies, grid pictures, header) without the PDF output.
void BM_PrintAllPagesRecorded(benchmark::State& state) {
    Printer& printer = Printers::RegisterRecordingPrinter(QStringLiteral("Bench recorder"));
    PrintAllPagesOn(state, printer);
}
BENCHMARK(BM_PrintAllPagesRecorded)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine's own share of a printed page: copying its 30 rows and 6
// columns into the working grid; and, for comparison, the working grid's
// picture of that page (the grid control's work).
void BM_CopyGridPage(benchmark::State& state) {
    FlexGrid source(30001, 6);
    for (int r = 0; r < source.Rows(); ++r) {
        for (int c = 0; c < 6; ++c) {
            source.SetTextMatrix(r, c, QStringLiteral("R%1 C%2").arg(r).arg(c));
        }
    }
    Settings().objSourceGrid = &source;
    FlexGrid target;
    float first = 1;
    for (auto _ : state) {
        CopyGrid(target, 1, 5, first, first + 29);
        first = first > 29000 ? 1 : first + 30;
    }
    Settings().Reset();
}
BENCHMARK(BM_CopyGridPage)->Unit(benchmark::kMicrosecond);

void BM_WorkingGridPicture(benchmark::State& state) {
    FlexGrid grid(31, 6);
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < 6; ++c) {
            grid.SetTextMatrix(r, c, QStringLiteral("R%1 C%2").arg(r).arg(c));
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.GetPicture());
    }
}
BENCHMARK(BM_WorkingGridPicture)->Unit(benchmark::kMicrosecond);

// The layout step on 1,000,000 rows and 20 columns that fit across the page.
void BM_LayoutMillionRows(benchmark::State& state) {
    Printer& printer = Printers::RegisterRecordingPrinter(QStringLiteral("Bench recorder"));
    Printers::SetCurrent(printer);
    UseStandInWindows();
    FlexGrid grid(1000001, 20);
    for (int c = 0; c < 20; ++c) {
        grid.SetColWidth(c, 500);
    }
    PrintControlVariables& s = Settings();
    s.objSourceGrid = &grid;
    for (auto _ : state) {
        CalculagePrintDataSettings();
        benchmark::DoNotOptimize(s.iTotalPages);
    }
    state.counters["pages"] = s.iTotalPages;
    state.counters["mode"] = s.iLayoutMode;
    s.Reset();
    Printers::UnregisterAll();
}
BENCHMARK(BM_LayoutMillionRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace KOLVEPreview

int main(int argc, char** argv) {
    kolvebench::PrepareQtEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KOLVEPreview::Settings().Reset();
    return 0;
}
