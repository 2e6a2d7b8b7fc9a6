// The print settings record: one per thread, the one channel between IPrinter,
// the page engine and the windows. Fields keep their names and types (Integer
// qint16, Long qint32, Single float); everything starts empty, zero or False.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "core/Contracts.h"
#include "core/OneBasedArray.h"
#include "core/WindowInterfaces.h"

namespace KOLVEPreview {

// One page: its grid rows and columns (row 0 and column 0 come on top).
struct DataInfoRec {
    float sSRow = 0;
    float sERow = 0;
    float sSCol = 0;
    float sECol = 0;
    qint16 iPageNo = 0;
    bool operator==(const DataInfoRec&) const = default;
};

// A row taller than a page: it goes on pages of its own in pieces of whole
// lines. Once a row is cut, the page table's row numbers count pieces: such
// a row takes `pieces` numbers from `firstPiece`, every other row one.
struct CutRowRec {
    int row = 0;
    qint64 firstPiece = 0;
    qint64 pieces = 0;
    qint64 linesPerPiece = 0;
    qint64 lineCount = 0;    // of its tallest cell
    double pieceHeight = 0;  // twips, of each piece but the last
    double lastPieceHeight = 0;
    std::vector<QStringList> lines;  // each column's lines
};

// The fields, apart from the windows, so that a reset is one assignment.
struct PrintSettingsFields {
    // Job and source. The host owns the grid and keeps it alive while it is set.
    GridControl* objSourceGrid = nullptr;
    qint16 iFixedRows = 0;
    float sStartRow = 0;
    bool bPreviewMode = false;
    QString strAction;
    QString strErrorLogFile;

    // Header block.
    QString strTitle1, strTitle2, strTitle3, strTitle4;
    QString strTitle1Font, strTitle2Font, strTitle3Font, strTitle4Font;
    qint16 iTitle1Size = 0, iTitle2Size = 0, iTitle3Size = 0, iTitle4Size = 0;
    qint16 iTitle1Align = 0, iTitle2Align = 0, iTitle3Align = 0, iTitle4Align = 0;
    QString strCurrDate;
    QString strCurrDateFont;
    qint16 iCurrDateSize = 0;
    qint32 lLeftMargin = 0;
    qint32 lRightMargin = 0;
    bool bTitleSeprator = false;  // "Seprator" (sic): the field's name as callers know it
    QString strPrinterFont;

    // Page number: "Top Left", "Top Right", "Bottom Left", "Bottom Right",
    // empty for none.
    QString strPageNoPos;

    // Page table and layout.
    qint16 iLayoutMode = 0;
    qint16 iRowPages = 0;
    float sRowBands = 0;
    float sColBands = 0;
    OneBasedArray<float> sColStart;
    OneBasedArray<float> sColEnd;
    OneBasedArray<DataInfoRec> DataInfo;
    std::vector<CutRowRec> CutRows;  // in the order of their pieces
    qint16 iTotalPages = 0;
    qint16 iCurrPage = 0;

    // Dialog answers and window flags.
    bool bPrinterSelected = false;
    qint16 iPageSelection = 0;
    bool bRecalcPages = false;
};

class PrintControlVariables : public PrintSettingsFields {
  public:
    // This thread's record, made on first use; inside a call carried to the
    // user-interface thread, the record of the thread that made the call.
    static PrintControlVariables& ForThisThread();

    PrintControlVariables();
    ~PrintControlVariables();
    PrintControlVariables(const PrintControlVariables&) = delete;
    PrintControlVariables& operator=(const PrintControlVariables&) = delete;

    // Every field back to empty and the window instances dropped; the
    // registered factory stays.
    void Reset();

    // The four default window instances, made on first use by the registered
    // factory; without one, error 91.
    PreviewWindow& frmPreview();
    PageSettingsWindow& frmPageSettings();
    PageSelectionWindow& frmPageSelection();
    PrintStatusWindow& frmPrintStatus();
    // Whether the instance exists, without making it.
    bool HasPreviewWindow() const { return preview_ != nullptr; }
    bool HasPrintStatusWindow() const { return printStatus_ != nullptr; }

    // The host asked for prints without a status window (SetSilentPrint); a
    // setting of the host's, so Reset leaves it.
    bool bSilentPrint = false;

    void SetWindowFactory(WindowFactory factory);
    // Whether a factory (even an empty one) was registered on this thread.
    bool HasWindowFactory() const { return factorySet_; }
    // Destroys the window instances (while the application still exists).
    void ReleaseWindows();

  private:
    WindowFactory factory_;
    bool factorySet_ = false;
    std::unique_ptr<PreviewWindow> preview_;
    std::unique_ptr<PageSettingsWindow> pageSettings_;
    std::unique_ptr<PageSelectionWindow> pageSelection_;
    std::unique_ptr<PrintStatusWindow> printStatus_;
};

// Shorthand for this thread's record.
inline PrintControlVariables& Settings() {
    return PrintControlVariables::ForThisThread();
}

}  // namespace KOLVEPreview
