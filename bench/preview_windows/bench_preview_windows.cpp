// A page change in the preview window: the next page of a report with pages
// of 40 rows and 15 columns, copied, composed on the hidden sheet, presented
// and painted, in the fitted and in the actual-size view.
#include <KOLVEPreview/IPrinter.h>
#include <KOLVEPreview/VSFlexGrid.h>
#include <benchmark/benchmark.h>

#include "QtBenchEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "core/PrintControlVariables.h"
#include "platform/forms/MessageBox.h"
#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"
#include "windows/WindowRegistration.h"
#include "windows/frmPreview.h"

namespace KOLVEPreview {
namespace {

// Letter with quarter-inch margins: H = 12120 takes the heading and 40 rows
// of cost 290; W = 8520 takes the row-number column and 15 of cost 530.
constexpr int kRowsPerPage = 40, kColsPerPage = 15;
constexpr int kRowBands = 10, kColBands = 3;

void FillReport(VSFlexGrid& grid) {
    static const char* const kUsers[] = {"jdoe", "a.berg", "mkowalski", "s.oduya", "lchen"};
    const int rows = kRowsPerPage * kRowBands, cols = kColsPerPage * kColBands;
    grid.SetRows(rows + 1);
    grid.SetCols(cols + 1);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    for (int c = 0; c <= cols; ++c) {
        grid.SetColWidth(c, 500);
        if (c > 0) {
            grid.SetTextMatrix(0, c, QStringLiteral("Day %1").arg(c));
        }
    }
    for (int r = 0; r <= rows; ++r) {
        grid.SetRowHeight(r, 260);
        if (r == 0) {
            continue;
        }
        grid.SetTextMatrix(r, 0, QString::number(r));
        for (int c = 1; c <= cols; ++c) {
            grid.SetTextMatrix(r, c,
                               c % 3 == 1   ? QString::fromLatin1(kUsers[(r + c) % 5])
                               : c % 3 == 2 ? QStringLiteral("%1:%2").arg(8 + r % 10).arg(c % 60)
                                            : QString::number((r * 37 + c * 11) % 900));
        }
    }
}

frmPreview& Preview() {
    return static_cast<frmPreview&>(Settings().frmPreview());
}

// One step forward, or back to page 1 from the last page.
void NextPage(frmPreview& preview) {
    const PrintControlVariables& s = Settings();
    preview.cmdMove(s.iCurrPage < s.iTotalPages ? MoveButton::Next : MoveButton::First).click();
}

void CheckPages(benchmark::State& state) {
    const PrintControlVariables& s = Settings();
    const DataInfoRec& first = s.DataInfo(1);
    if (s.iTotalPages != kRowBands * kColBands || first.sERow - first.sSRow + 1 != kRowsPerPage ||
        first.sECol - first.sSCol + 1 != kColsPerPage) {
        state.SkipWithError("the report did not lay out to pages of 40 rows and 15 columns");
    }
}

void BM_PreviewPageChange(benchmark::State& state) {
    frmPreview& preview = Preview();
    CheckPages(state);
    QWidget* viewport = preview.pbBase().Widget();
    for (auto _ : state) {
        NextPage(preview);
        // Rasterised and painted by the event loop, as on screen.
        viewport->update();
        QCoreApplication::processEvents();
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewPageChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same page change in the actual-size view, where the whole sheet is
// painted at full size.
void BM_PreviewPageChangeActualSize(benchmark::State& state) {
    frmPreview& preview = Preview();
    CheckPages(state);
    preview.cmdOperations(2).click();
    QWidget* viewport = preview.pbBase().Widget();
    for (auto _ : state) {
        NextPage(preview);
        viewport->update();
        QCoreApplication::processEvents();
    }
    preview.cmdOperations(2).click();
}
BENCHMARK(BM_PreviewPageChangeActualSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace KOLVEPreview

int main(int argc, char** argv) {
    using namespace KOLVEPreview;
    kolvebench::PrepareQtEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterPreviewWindows();
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return msgbox::kOk;
    });
    Printer& printer = Printers::RegisterRecordingPrinter(QStringLiteral("Bench"));
    Printers::SetCurrent(printer);
    printer.SetPaperSize(kPaperLetter);

    VSFlexGrid grid;
    FillReport(grid);
    IPrinter component;
    component.Title1("Visits by list");
    component.Title2("http://portal/sites/team", ALIGNLEFT);
    component.CurrDate("12/22/2026");
    component.Title3("Shared Documents");
    component.SetTitleSeprator(true);
    component.SetSourceGrid(&grid);

    // The benchmarks run inside the preview's modal loop, as a user's
    // clicks do.
    QTimer::singleShot(0, [] {
        // The window's first paint first, so every page change measured
        // ends in a real paint.
        QCoreApplication::processEvents();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (Preview().IsLoaded()) {
            Preview().ClosePreview();
        }
    });
    component.ShowPreview();
    Settings().ReleaseWindows();
    return 0;
}
