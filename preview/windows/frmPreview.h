// The preview window: one page at a time, composed as it prints, fitted into
// the viewport or at actual size with scroll bars, with page navigation and
// the Print, Setup, Option and Close commands.
#pragma once

#include <QString>
#include <memory>

#include "core/WindowInterfaces.h"
#include "platform/draw/PictureBox.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace KOLVEPreview {

class frmPreview final : public Form, public PreviewWindow {
  public:
    frmPreview();
    ~frmPreview() override;

    // FormWindow
    bool IsLoaded() const override { return Form::IsLoaded(); }
    void ShowModal() override { Form::ShowModal(); }
    void Unload() override { Form::Unload(); }
    QWidget* OwnerWidget() override { return &Widget(); }

    // PreviewWindow
    bool MoveEnabled(MoveButton button) override;
    void SetMoveEnabled(MoveButton button, bool enabled) override;
    void RefreshPageLabel() override;
    QString PageLabelCaption() override;
    void SetPageLabelCaption(const QString& caption) override;
    void CopyMorePagesA(float sSCol, float sECol, float sSRow, float sERow) override;
    GridControl& GData() override;
    PictureBox& pbTemp() override;

    // The two views of the page.
    void SetWindowForZoomIn();
    void SetWindowForZoomOut();
    void ToggleZoom();
    bool FitToWindow() const { return bFitToWindow; }

    // The header block on any surface, and the page number on pbTempData.
    void DisplayHeader(DrawingSurface& pbData);
    void DisplayPageNoForPreview();

    // The commands (buttons and menu items call these).
    void PrintData();
    void ShowPrintSetup();
    void ShowPageSettings();
    void ClosePreview();

    // The controls, for hosts and tests that look at the window. Each loads
    // the window when it is not loaded.
    QPushButton& cmdOperations(int index);
    QPushButton& cmdMove(MoveButton button);
    QLabel& lbPageNo();
    PictureBox& pbBase();
    PictureBox& pbData();
    PictureBox& pbTempData();
    ScrollBar& HS();
    ScrollBar& VS();
    QMenu& PrintPopup();
    QAction& MenuPrint();
    QAction& MenuSetup();
    QAction& MenuOption();
    QAction& MenuClose();

  protected:
    void CreateControls(QWidget& client) override;
    void OnLoad() override;
    void OnActivate() override;
    void OnResize() override;
    void OnKeyDown(int& keyCode, int shift) override;

  private:
    struct Controls;

    // The controls for the public members: loads the window first.
    Controls& Loaded();
    // The controls as they are, without loading (error 91 before the first load).
    Controls& C() const;
    // A catching procedure: reports a failure under 9003.<label>, then
    // unloads the window. False after a failure.
    template <class Body>
    bool CatchingAndUnload(const char* label, Body&& body);
    template <class Body>
    bool CatchingProcedure(const char* label, bool unload, Body&& body);
    // The window's pointer, left alone once the window is gone.
    void SetPointer(int pointer);

    void CmdOperations_Click(int index);
    void cmdMove_Click(MoveButton button);
    void cmdButtonMoveControl(MoveButton button);
    void SetMoves(bool first, bool previous, bool next, bool last);
    void MenuOption_Click();
    void ViewportResized();
    // The composed sheet stretched into pbData as the zoom command paints it.
    void PaintSheetFitted();
    void ViewportMouseDown(int button);
    void HS_Change();
    void VS_Change();
    // pbTempData as large as the printer's sheet.
    void SizeSheetSurface();
    // The layout step; a single page then leaves no navigation enabled.
    void LayOut();
    void DisableMoveForSinglePage();
    // The page's cells into GData and their framed picture into pbTemp.
    void BuildGridPicture(float sSCol, float sECol, float sSRow, float sERow);
    void PrintOnePage();
    // Scroll range of one bar for a page overhanging by `overhang` twips.
    static void SetScrollRange(ScrollBar& bar, double overhang, double& unit);

    std::unique_ptr<Controls> controls_;
    bool bFitToWindow = true;
    // After "Print All Pages" the work surfaces hold the last page.
    bool workSurfacesReused_ = false;
    // The Setup command's printer dialog is open: its closing activation
    // leaves the pending re-layout for the next one.
    bool inPrinterDialog_ = false;
    // The window is being activated: the activations that message boxes
    // raise meanwhile are not ours to handle (nor are those of any failure's
    // report, ReportingFailure).
    bool activating_ = false;
    // Twips per scroll step: above 1 when the overhang exceeds a 16-bit range.
    double hsUnit_ = 1, vsUnit_ = 1;
};

}  // namespace KOLVEPreview
