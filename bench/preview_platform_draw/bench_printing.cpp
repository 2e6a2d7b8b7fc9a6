// Printing speed and memory: report pages into a PDF, as the page printer
// sends them (page number, header lines, separator, framed grid picture).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include "QtBenchEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>

#include "platform/draw/PictureBox.h"
#include "platform/draw/PictureRaster.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;

namespace {

// A grid picture of `rows` × `cols` cells, as the grid control draws one;
// `elided`: every text cut short with an ellipsis, as in narrow columns.
Picture GridPicture(int rows, int cols, int seed, bool elided = false) {
    PictureRecorder r;
    const FontSpec font{"Arial", 8.25, false};
    const FontSpec bold{"Arial", 8.25, true};
    const double cw = 1500, rh = 255;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const QString text = elided
                                     ? QString::fromUtf8("http://portal/site%1/Sh…").arg(seed + i)
                                     : QString("Item %1/%2").arg(seed + i).arg(j);
            r.Text(j * cw + 30, i * rh + 20, text, i == 0 ? bold : font);
        }
    }
    for (int i = 0; i <= rows; ++i) {
        r.Line(0, i * rh, cols * cw, i * rh, 0xC0C0C0);
    }
    for (int j = 0; j <= cols; ++j) {
        r.Line(j * cw, 0, j * cw, rows * rh, 0xC0C0C0);
    }
    return r.Finish(cols * cw, rows * rh);
}

// What the page printer does for one page.
void PrintPage(Printer& p, PictureBox& box, int page, int pages, const Picture& grid) {
    p.SetCurrentX(p.ScaleWidth() - 1200);
    p.SetCurrentY(p.ScaleHeight() - 500);
    p.SetFontSize(8);
    p.SetFontBold(false);
    p.Print(QString("Page %1 of %2").arg(page).arg(pages));
    p.SetFontName("Times New Roman");
    p.SetFontSize(16);
    p.SetFontBold(true);
    p.SetCurrentX(p.ScaleWidth() / 2 - p.TextWidth("Site Usage Report") / 2);
    p.SetCurrentY(300);
    p.Print("Site Usage Report");
    p.SetFontSize(10);
    p.SetCurrentX(100);
    p.SetCurrentY(700);
    p.Print("http://portal/sites/finance");
    p.SetCurrentX(p.ScaleWidth() - (p.TextWidth("22/12/2026") + 100));
    p.SetCurrentY(700);
    p.Print("22/12/2026");
    p.SetCurrentX(100);
    p.SetCurrentY(p.TextHeight("x") + 800);
    p.Line(p.CurrentX(), p.CurrentY(), p.ScaleWidth(), p.CurrentY());
    box.SetPicture(grid);
    box.SetPicture(box.Image());
    p.PaintPicture(box.GetPicture(),
                   std::round(std::abs(p.ScaleWidth() / 2 - box.ScaleWidth() / 2)), 1500);
    p.NewPage();
}

void PrintReport(Printer& p, int pages, bool elided = false) {
    PictureBox box;
    box.SetAutoSize(true);
    box.SetAutoRedraw(true);
    for (int page = 1; page <= pages; ++page) {
        // A fresh grid picture each page, as the page printer copies each page.
        PrintPage(p, box, page, pages, GridPicture(30, 6, page * 30, elided));
    }
    p.EndDoc();
}

double PeakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_PrintReportToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    Printer& p = Printers::RegisterPdfPrinter("Bench PDF", dir.filePath("report.pdf"));
    const int pages = int(state.range(0));
    const bool elided = state.range(1) != 0;
    for (auto _ : state) {
        PrintReport(p, pages, elided);
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}
// The thousand-page run goes first, so its peak is the process's peak so far.
// Arguments: pages, and whether the cell texts are elided.
BENCHMARK(BM_PrintReportToPdf)->Args({1000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintReportToPdf)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);

// For comparison: the same grid texts and lines straight onto a QPdfWriter
// with plain QPainter calls (drawText shapes every text), nothing of ours in
// between.
void BM_QtPdfPlainDrawText(benchmark::State& state) {
    QTemporaryDir dir;
    const int pages = 100;
    QFont font("Arial");
    font.setPixelSize(165);
    font.setHintingPreference(QFont::PreferNoHinting);
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath("qt.pdf"));
        writer.setResolution(1440);
        QPainter painter(&writer);
        painter.setFont(font);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.newPage();
            }
            for (int i = 0; i < 30; ++i) {
                for (int j = 0; j < 6; ++j) {
                    painter.drawText(QPointF(j * 1500 + 30, i * 255 + 1700),
                                     QString("Item %1/%2").arg(page * 30 + i).arg(j));
                }
            }
            for (int i = 0; i <= 30; ++i) {
                painter.drawLine(QLineF(0, i * 255 + 1500, 9000, i * 255 + 1500));
            }
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QtPdfPlainDrawText)->Unit(benchmark::kMillisecond);

// The same pages on a printer that only records: the cost of everything but
// Qt's PDF engine.
void BM_PrintReportRecording(benchmark::State& state) {
    Printer& p = Printers::RegisterRecordingPrinter("Bench recorder");
    for (auto _ : state) {
        PrintReport(p, 100);
        p.ClearRecordedPages();
    }
    state.counters["pages/s"] =
        benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintReportRecording)->Unit(benchmark::kMillisecond);

void BM_TextWidth(benchmark::State& state) {
    const FontSpec font{"Arial", 8.25, false};
    const QString text = "http://portal/sites/finance/Shared Documents";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextWidth(font, text));
    }
}
BENCHMARK(BM_TextWidth);

// A page as the preview shows it at actual size on a dense screen.
void BM_RasterisePageForScreen(benchmark::State& state) {
    PictureRecorder page;
    page.Place(GridPicture(30, 6, 0), 1500, 1500);
    const Picture pic = page.Finish(11906, 16838);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RasterisePicture(pic, 1.0 / 15, 2));
    }
}
BENCHMARK(BM_RasterisePageForScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kolvebench::PrepareQtEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
