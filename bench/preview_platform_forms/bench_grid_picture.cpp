// The grid control's picture of one printed page: 30 rows of the visits
// report and its headings, as the working grid holds them after a page copy.
//
// Instruction counts per picture: each /fixed run makes 1000 pictures; run
// it under valgrind --tool=callgrind with --toggle-collect set to
// 'KOLVEPreview::FlexGrid::GetPicture() const' and divide by 1000.
#include <benchmark/benchmark.h>

#include "QtBenchEnvironment.h"
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <array>

namespace KOLVEPreview {
namespace {

constexpr int kPageRows = 30;

// The report grid as kolve-report fills it: a number column, then the six
// columns of the visits table, with the texts an import stores.
FlexGrid ReportGrid(int dataRows) {
    static const std::array<QString, 6> kHeadings = {
        QStringLiteral("SiteName"),      QStringLiteral("ListName"),
        QStringLiteral("Item URL"),      QStringLiteral("Accessed By"),
        QStringLiteral("Accessed Date"), QStringLiteral("Accessed Time")};
    static const std::array<QString, 4> kUsers = {
        QStringLiteral("CONTOSO\\administrator"), QStringLiteral("CONTOSO\\j\u00FCrgen"),
        QStringLiteral("CONTOSO\\\u0152"), QStringLiteral("CONTOSO\\mary.smith")};
    FlexGrid grid(dataRows + 1, 7);
    grid.SetTextMatrix(0, 0, QStringLiteral("#"));
    for (int c = 0; c < 6; ++c)
        grid.SetTextMatrix(0, c + 1, kHeadings[static_cast<size_t>(c)]);
    for (int r = 1; r <= dataRows; ++r) {
        grid.SetTextMatrix(r, 0, QString::number(r));
        grid.SetTextMatrix(r, 1, QStringLiteral("http://portal/sites/team%1").arg(r % 7));
        grid.SetTextMatrix(r, 2, QStringLiteral("Shared Documents"));
        grid.SetTextMatrix(
            r, 3,
            QStringLiteral("http://portal/sites/team%1/Shared Documents/Report %2.docx?Web=1")
                .arg(r % 7)
                .arg(r));
        grid.SetTextMatrix(r, 4, kUsers[static_cast<size_t>(r) % kUsers.size()]);
        grid.SetTextMatrix(r, 5, QStringLiteral("12/22/2026"));
        grid.SetTextMatrix(r, 6,
                           QStringLiteral("%1:%2:%3")
                               .arg(8 + r % 10, 2, 10, QLatin1Char('0'))
                               .arg(r % 60, 2, 10, QLatin1Char('0'))
                               .arg((r * 7) % 60, 2, 10, QLatin1Char('0')));
    }
    grid.AutoSizeColumns();
    return grid;
}

// One page of the source copied as the page engine copies it: heading row
// and column, then the page's rows.
void CopyPage(const FlexGrid& source, FlexGrid& target, int firstRow) {
    target.Clear();
    target.SetRows(kPageRows + 1);
    target.SetCols(source.Cols());
    target.SetMergeCells(source.MergeCells());
    target.SetFontName(source.FontName());
    target.SetFontSize(source.FontSize());
    target.SetGridLines(source.GridLines());
    target.SetWidth(source.Width());
    for (int c = 0; c < source.Cols(); ++c) {
        target.SetColWidth(c, source.ColWidth(c));
        target.SetColAlignment(c, source.ColAlignment(c));
        target.SetTextMatrix(0, c, source.TextMatrix(0, c));
    }
    target.SetMergeCol(0, source.MergeCol(0));
    target.SetRowHeight(0, source.RowHeight(0));
    for (int i = 1; i <= kPageRows; ++i) {
        const int r = firstRow + i - 1;
        target.SetRowHeight(i, source.RowHeight(r));
        for (int c = 0; c < source.Cols(); ++c)
            target.SetTextMatrix(i, c, source.TextMatrix(r, c));
    }
}

// The picture of a page, pages taken in turn (each its own texts).
void PicturesOfPages(benchmark::State& state, FlexGrid& source) {
    std::vector<FlexGrid> pages(10);
    for (size_t p = 0; p < pages.size(); ++p)
        CopyPage(source, pages[p], 1 + static_cast<int>(p) * kPageRows);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pages[next].GetPicture());
        next = (next + 1) % pages.size();
    }
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Columns sized to their widest text: every text fits.
void BM_GridPicturePage(benchmark::State& state) {
    FlexGrid source = ReportGrid(10 * kPageRows);
    PicturesOfPages(state, source);
}
BENCHMARK(BM_GridPicturePage)->Unit(benchmark::kMicrosecond);
// A fixed count, for instruction counts under callgrind.
BENCHMARK(BM_GridPicturePage)->Name("BM_GridPicturePage/fixed")->Iterations(1000);

// Every column 1500 twips wide, as with --col-width: long texts are cut.
void BM_GridPicturePageNarrow(benchmark::State& state) {
    FlexGrid source = ReportGrid(10 * kPageRows);
    for (int c = 0; c < source.Cols(); ++c)
        source.SetColWidth(c, 1500);
    PicturesOfPages(state, source);
}
BENCHMARK(BM_GridPicturePageNarrow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridPicturePageNarrow)->Name("BM_GridPicturePageNarrow/fixed")->Iterations(1000);

// Copying a page into the working grid, which precedes every picture.
void BM_CopyPage(benchmark::State& state) {
    FlexGrid source = ReportGrid(10 * kPageRows);
    FlexGrid target;
    int first = 1;
    for (auto _ : state) {
        CopyPage(source, target, first);
        first = first > 8 * kPageRows ? 1 : first + kPageRows;
    }
}
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMicrosecond);

// What the layout step reads of a million-row grid: every row's height and
// column's width.
void BM_SizesOfAMillionRows(benchmark::State& state) {
    FlexGrid grid(1'000'001, 20);
    for (auto _ : state) {
        double total = 0;
        for (int r = 0; r < grid.Rows(); ++r)
            total += grid.RowHeight(r);
        for (int c = 0; c < grid.Cols(); ++c)
            total += grid.ColWidth(c);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SizesOfAMillionRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace KOLVEPreview

int main(int argc, char** argv) {
    kolvebench::PrepareQtEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
