// What the grid's cells cost: one text set in a grid of the widest report
// allocates one block of cell ids, which must stay small however many
// columns the grid has.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "platform/grid/FlexGrid.h"

using namespace KOLVEPreview;

namespace {

double HeapMiB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Arguments: columns, rows. The counter is the heap the one text took.
void BM_OneTextInAWideGrid(benchmark::State& state) {
    const int cols = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    double taken = 0;
    for (auto _ : state) {
        FlexGrid grid(rows, cols);
        const double before = HeapMiB();
        grid.SetTextMatrix(rows - 1, cols - 1, QStringLiteral("x"));
        taken = HeapMiB() - before;
        benchmark::DoNotOptimize(grid.TextMatrix(rows - 1, cols - 1));
    }
    state.counters["MiB"] = taken;
}
BENCHMARK(BM_OneTextInAWideGrid)
    ->Args({7, 400000})
    ->Args({32766, 300})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
