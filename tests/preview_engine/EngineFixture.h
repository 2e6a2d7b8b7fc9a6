// Fakes for the engine's tests: a grid held in vectors (that can fail on
// purpose), the preview and print status windows as recorders, and a fixture
// that puts them, a recording printer and a message-box recorder in place.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include "core/PrintControlVariables.h"
#include "core/WindowInterfaces.h"
#include "platform/draw/PictureBox.h"
#include "platform/forms/MessageBox.h"
#include "platform/print/Printer.h"

namespace KOLVEPreview::testing {

class FakeGrid : public GridControl {
  public:
    FakeGrid(int rows = 2, int cols = 2) { Resize(rows, cols); }

    // Every cell "r,c"; every row `rowHeight` high, every column `colWidth` wide.
    static FakeGrid Filled(int rows, int cols, double rowHeight = 270, double colWidth = 970);

    int Rows() const override { return rows_; }
    void SetRows(int rows) override { Resize(rows, cols_); }
    int Cols() const override { return cols_; }
    void SetCols(int cols) override { Resize(rows_, cols); }
    int FixedRows() const override { return fixedRows; }

    double ColWidth(int col) const override { return colWidths_[Col(col)]; }
    void SetColWidth(int col, double width) override { colWidths_[Col(col)] = width; }
    double RowHeight(int row) const override {
        if (failHeightOfRow && *failHeightOfRow == row) {
            throw PlatformError(kErrSubscriptOutOfRange, "Subscript out of range");
        }
        return rowHeights_[Row(row)];
    }
    void SetRowHeight(int row, double height) override { rowHeights_[Row(row)] = height; }
    QString TextMatrix(int row, int col) const override;
    void SetTextMatrix(int row, int col, const QString& text) override;
    int ColAlignment(int col) const override { return alignments_[Col(col)]; }
    void SetColAlignment(int col, int alignment) override { alignments_[Col(col)] = alignment; }
    bool MergeCol(int col) const override { return merges_[Col(col)]; }
    void SetMergeCol(int col, bool merge) override { merges_[Col(col)] = merge; }

    int MergeCells() const override { return mergeCells; }
    void SetMergeCells(int mode) override { mergeCells = mode; }
    QString FontName() const override { return fontName; }
    void SetFontName(const QString& name) override { fontName = name; }
    double FontSize() const override { return fontSize; }
    void SetFontSize(double points) override { fontSize = points; }
    int GridLines() const override { return gridLines; }
    void SetGridLines(int style) override { gridLines = style; }
    double Width() const override { return width; }
    void SetWidth(double w) override { width = w; }

    // A cell's lines are its text's lines, each `lineHeight` high.
    QStringList CellLines(int row, int col) const override {
        const QString text = TextMatrix(row, col);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    double HeightOfLines(qint64 lines) const override {
        return static_cast<double>(lines) * lineHeight + 60;
    }

    void Clear() override;
    // A picture as wide and high as the grid, one text per non-empty cell.
    Picture GetPicture() const override;

    int fixedRows = 1;
    int mergeCells = 0;
    QString fontName = QStringLiteral("Arial");
    double fontSize = 8;
    int gridLines = 1;
    double width = 4800;
    double lineHeight = 200;
    // Reading this row's text raises error 9, as a grid that rejects it would.
    std::optional<int> failOnRow;
    // Reading this row's height raises error 9.
    std::optional<int> failHeightOfRow;

  private:
    void Resize(int rows, int cols);
    size_t Row(int row) const;
    size_t Col(int col) const;

    int rows_ = 0, cols_ = 0;
    std::vector<double> rowHeights_, colWidths_;
    std::vector<int> alignments_;
    std::vector<bool> merges_;
    std::vector<QString> cells_;
};

class FakePreview : public PreviewWindow {
  public:
    FakePreview() { box.SetAutoSize(true); }
    bool IsLoaded() const override { return loaded; }
    void ShowModal() override {
        loaded = true;
        ++modalShows;
    }
    void Unload() override { loaded = false; }
    QWidget* OwnerWidget() override {
        loaded = true;
        return nullptr;
    }
    bool MoveEnabled(MoveButton button) override { return move[static_cast<int>(button)]; }
    void SetMoveEnabled(MoveButton button, bool enabled) override {
        move[static_cast<int>(button)] = enabled;
    }
    void RefreshPageLabel() override { ++labelRefreshes; }
    QString PageLabelCaption() override { return label; }
    void SetPageLabelCaption(const QString& caption) override { label = caption; }
    void CopyMorePagesA(float sSCol, float sECol, float sSRow, float sERow) override {
        built.push_back({sSRow, sERow, sSCol, sECol, 0});
    }
    GridControl& GData() override { return data; }
    PictureBox& pbTemp() override { return box; }

    bool loaded = false;
    int modalShows = 0;
    bool move[4] = {true, true, true, true};
    int labelRefreshes = 0;
    QString label = QStringLiteral("Page 1 of 1");
    std::vector<DataInfoRec> built;  // iPageNo unused
    FakeGrid data;
    PictureBox box;
};

class FakePrintStatus : public PrintStatusWindow {
  public:
    FakePrintStatus() { box.SetAutoSize(true); }
    bool IsLoaded() const override { return loaded; }
    void ShowModal() override {
        loaded = true;
        ++modalShows;
        if (onShow) {
            onShow(*this);
        }
    }
    void Unload() override { loaded = false; }
    QWidget* OwnerWidget() override { return nullptr; }
    QString StatusCaption() const override {
        return captions.empty() ? QString() : captions.back();
    }
    void SetStatusCaption(const QString& caption) override { captions.push_back(caption); }
    double ProgressMin() const override { return 0; }
    double ProgressMax() const override { return 100; }
    double ProgressValue() const override { return values.empty() ? 0 : values.back(); }
    void SetProgressValue(double value) override { values.push_back(value); }
    GridControl& SData() override { return data; }
    PictureBox& pbSource() override { return box; }

    bool loaded = false;
    int modalShows = 0;
    // What the window does while shown (a test runs the job here).
    std::function<void(FakePrintStatus&)> onShow;
    std::vector<QString> captions;
    std::vector<double> values;
    FakeGrid data;
    PictureBox box;
};

// Puts fakes in place on this thread and takes them away again.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A recording printer whose drawing area is w × h (an A4 sheet less margins).
    Printer& UsePrinterWithDrawingArea(double w, double h);
    // The log lines written so far.
    std::vector<QString> LogLines() const;

    FakePreview& Preview() { return static_cast<FakePreview&>(Settings().frmPreview()); }
    FakePrintStatus& Status() { return static_cast<FakePrintStatus&>(Settings().frmPrintStatus()); }

    std::vector<MessageBoxRequest> messages;
    int previewsMade = 0;
    int statusWindowsMade = 0;
    QTemporaryDir dir;
    QString logPath;

  private:
    std::optional<ScopedMessageBoxHandler> handler_;
};

}  // namespace KOLVEPreview::testing
