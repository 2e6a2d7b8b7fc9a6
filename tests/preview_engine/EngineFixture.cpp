/*
 * Keeps the fake grid's cells in one row-by-row vector and prepares the surroundings of each
 * engine test. Resize keeps the grid's vectors in step with its row and column counts, and Row and
 * Col check indexes against those counts before a vector is read or written. The fixture's SetUp
 * puts fake windows, a log path and a message recorder in place, and TearDown removes them.
 * Settings, printers and the mouse pointer live outside the fixture, so a derived SetUp has to
 * call this one before adding its own values.
 */
#include "EngineFixture.h"

#include <QFile>

#include "platform/draw/PictureRecorder.h"
#include "platform/forms/Screen.h"
#include "platform/print/PrintSetupDialog.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview::testing {

FakeGrid FakeGrid::Filled(int rows, int cols, double rowHeight, double colWidth) {
    FakeGrid grid(rows, cols);
    for (int r = 0; r < rows; ++r) {
        grid.SetRowHeight(r, rowHeight);
        for (int c = 0; c < cols; ++c) {
            grid.SetTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
        }
    }
    for (int c = 0; c < cols; ++c) {
        grid.SetColWidth(c, colWidth);
        // Alignments cycle through 0, 1 and 2, so neighbouring columns differ and a copy from the
        // wrong column shows: column 4 gets 1.
        grid.SetColAlignment(c, c % 3);
    }
    return grid;
}

QString FakeGrid::TextMatrix(int row, int col) const {
    // The planned failure affects this reader alone. SetTextMatrix and GetPicture go to the cells
    // directly and still work for that row.
    if (failOnRow && *failOnRow == row) {
        throw PlatformError(kErrSubscriptOutOfRange, "Subscript out of range");
    }
    return cells_[Row(row) * static_cast<size_t>(cols_) + Col(col)];
}

void FakeGrid::SetTextMatrix(int row, int col, const QString& text) {
    cells_[Row(row) * static_cast<size_t>(cols_) + Col(col)] = text;
}

void FakeGrid::Clear() {
    for (QString& cell : cells_) {
        cell.clear();
    }
}

Picture FakeGrid::GetPicture() const {
    PictureRecorder recorder;
    double y = 0;
    for (int r = 0; r < rows_; ++r) {
        double x = 0;
        for (int c = 0; c < cols_; ++c) {
            const QString& text = cells_[static_cast<size_t>(r * cols_ + c)];
            // An empty cell draws nothing but still moves x on, so later texts keep their column's
            // position.
            if (!text.isEmpty()) {
                recorder.Text(x, y, text, FontSpec{fontName, fontSize, false});
            }
            x += colWidths_[static_cast<size_t>(c)];
        }
        y += rowHeights_[static_cast<size_t>(r)];
    }
    // The size comes from all widths and heights, not from the texts drawn: 3 rows of 270 and 2
    // columns of 970 give 1940 by 810 even when every cell is empty.
    double w = 0, h = 0;
    for (double v : colWidths_) {
        w += v;
    }
    for (double v : rowHeights_) {
        h += v;
    }
    return recorder.Finish(w, h);
}

void FakeGrid::Resize(int rows, int cols) {
    // Checked before the casts below, where a negative count would become a huge size.
    if (rows < 0 || cols < 0) {
        throw PlatformError(kErrInvalidPropertyValue, "Invalid property value");
    }
    // A cell's place depends on the column count: (1, 0) is at index 8 with 8 columns but at 5
    // with 5. The overlap is therefore moved into a new vector, and cells outside it are dropped
    // or start empty.
    std::vector<QString> cells(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int r = 0; r < std::min(rows, rows_); ++r) {
        for (int c = 0; c < std::min(cols, cols_); ++c) {
            cells[static_cast<size_t>(r * cols + c)] =
                std::move(cells_[static_cast<size_t>(r * cols_ + c)]);
        }
    }
    cells_ = std::move(cells);
    rowHeights_.resize(static_cast<size_t>(rows), 240);
    colWidths_.resize(static_cast<size_t>(cols), 960);
    alignments_.resize(static_cast<size_t>(cols), 0);
    merges_.resize(static_cast<size_t>(cols), false);
    // The counts change last, because the loop above still needs the old ones to find the cells.
    rows_ = rows;
    cols_ = cols;
}

size_t FakeGrid::Row(int row) const {
    if (row < 0 || row >= rows_) {
        throw PlatformError(kErrSubscriptOutOfRange, "Subscript out of range");
    }
    return static_cast<size_t>(row);
}

size_t FakeGrid::Col(int col) const {
    if (col < 0 || col >= cols_) {
        throw PlatformError(kErrSubscriptOutOfRange, "Subscript out of range");
    }
    return static_cast<size_t>(col);
}

void EngineTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    logPath = dir.filePath(QStringLiteral("errors.log"));
    Settings().Reset();
    WindowFactory factory;
    factory.makePreview = [this] {
        ++previewsMade;
        return std::make_unique<FakePreview>();
    };
    factory.makePrintStatus = [this] {
        ++statusWindowsMade;
        return std::make_unique<FakePrintStatus>();
    };
    RegisterWindowFactory(std::move(factory));
    Settings().strErrorLogFile = logPath;
    // Answers each box at once with OK and keeps the request, so no test waits for a user.
    handler_.emplace([this](const MessageBoxRequest& request) {
        messages.push_back(request);
        return msgbox::kOk;
    });
    Printers::UnregisterAll();
    Screen::SetMousePointer(kPointerDefault);
}

void EngineTest::TearDown() {
    PrintSetupDialog::SetHandler({});
    Printers::UnregisterAll();
    Screen::SetMousePointer(kPointerDefault);
    handler_.reset();
    Settings().Reset();
    // The factory's lambdas hold this fixture's address, so they must be gone before it is
    // destroyed.
    RegisterWindowFactory({});
}

Printer& EngineTest::UsePrinterWithDrawingArea(double w, double h) {
    Printer& printer = Printers::RegisterRecordingPrinter(QStringLiteral("Recorder"));
    // Half of the space left over goes to each side: a sheet 12000 wide with w = 10000 gets
    // margins of 1000. An area larger than the sheet would make them negative.
    const double sideX = (printer.Width() - w) / 2;
    const double sideY = (printer.Height() - h) / 2;
    printer.SetMargins(PageMargins{sideX, sideY, sideX, sideY});
    Printers::SetCurrent(printer);
    EXPECT_DOUBLE_EQ(printer.ScaleWidth(), w);
    EXPECT_DOUBLE_EQ(printer.ScaleHeight(), h);
    return printer;
}

std::vector<QString> EngineTest::LogLines() const {
    QFile file(logPath);
    std::vector<QString> lines;
    // No log file yet means no lines, so a test can also check that nothing was logged.
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    const QString text = QString::fromLocal8Bit(file.readAll());
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace KOLVEPreview::testing
