// Wrapping long cell texts: the time must grow with the text's length, not
// its square (a long address in one field is ordinary in these reports).
#include <benchmark/benchmark.h>

#include "QtBenchEnvironment.h"

#include <QApplication>

#include "platform/draw/TextMetrics.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridMetrics.h"

using namespace KOLVEPreview;

namespace {

constexpr double kRoom = 1410;  // a 1500-twip column less its padding

QString UnbrokenField(qsizetype size) {
    QString text(size, QLatin1Char('x'));
    for (qsizetype i = 0; i < size; i += 7) {
        text[i] = QLatin1Char("abc/.-_"[i % 7]);
    }
    return text;
}

QString Words(qsizetype size) {
    QString text;
    text.reserve(size);
    while (text.size() < size) {
        text += QStringLiteral("report visits of the site ");
    }
    text.truncate(size);
    return text;
}

void Wrap(benchmark::State& state, const QString& text) {
    GridMetrics metrics;
    metrics.font = FontSpec{QStringLiteral("Arial"), 8, false};
    grid::TextWidths widths(metrics, ThreadFontCache().Get(metrics.font).metrics);
    qsizetype lines = 0;
    for (auto _ : state) {
        lines = widths.Wrapped(text, kRoom).size();
    }
    state.SetComplexityN(text.size());
    state.counters["lines"] = double(lines);
    state.counters["chars_per_s"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Sizes in KiB of characters: 0.25, 0.5, 1 and 2 MiB.
void BM_WrapUnbrokenField(benchmark::State& state) {
    Wrap(state, UnbrokenField(state.range(0) * 1024));
}
BENCHMARK(BM_WrapUnbrokenField)
    ->RangeMultiplier(2)
    ->Range(256, 2048)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_WrapWords(benchmark::State& state) {
    Wrap(state, Words(state.range(0) * 1024));
}
BENCHMARK(BM_WrapWords)
    ->RangeMultiplier(2)
    ->Range(256, 2048)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The grid's own passes over a 1 MiB field: row heights, then the picture.
void BM_GridOfOneMegabyteField(benchmark::State& state) {
    FlexGrid grid(2, 2);
    grid.SetColWidth(1, kRoom + 2 * grid::kPadX);
    grid.SetTextMatrix(1, 1, UnbrokenField(1024 * 1024));
    for (auto _ : state) {
        grid.SetRowHeight(1, -1);
        grid.AutoSizeRows();
        benchmark::DoNotOptimize(grid.GetPicture());
    }
}
BENCHMARK(BM_GridOfOneMegabyteField)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kolvebench::PrepareQtEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
