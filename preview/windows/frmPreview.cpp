// The preview window: its controls, load, activation, layout on resize,
// navigation, the two views, scrolling, keys and the pop-up menu.
#include "windows/frmPreview.h"

#include <cmath>

#include "core/LogError.h"
#include "core/Numeric.h"
#include "core/PrintControlVariables.h"
#include "engine/PrintGeneralFucntions.h"
#include "platform/forms/WindowUpdateLock.h"
#include "platform/print/Printers.h"
#include "windows/ScreenAccess.h"
#include "windows/ScrollRange.h"
#include "windows/frmPreviewControls.h"

namespace KOLVEPreview {

namespace {

// Sizes are in twips. keyPreview lets OnKeyDown see Escape whichever control has the focus.
FormDesign PreviewDesign() {
    FormDesign d;
    d.caption = QStringLiteral("Print Preview");
    d.clientWidth = 11490;
    d.clientHeight = 8160;
    d.border = FormBorder::FixedSingle;
    d.minButton = false;
    d.maxButton = true;
    d.keyPreview = true;
    return d;
}

}  // namespace

frmPreview::frmPreview() : Form(PreviewDesign()) {}

// Defined here, where Controls is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
frmPreview::~frmPreview() = default;

frmPreview::Controls& frmPreview::Loaded() {
    Load();
    return C();
}

// Success shows only that CreateControls has run at some time, not that the window is still
// loaded. Code that continues after a step which may have unloaded the window therefore checks
// IsLoaded() as well.
frmPreview::Controls& frmPreview::C() const {
    if (!controls_) {
        throw PlatformError(kErrObjectNotSet, QStringLiteral("Object variable not set (the "
                                                             "preview window was never loaded)"));
    }
    return *controls_;
}

void frmPreview::SetPointer(int pointer) {
    if (IsLoaded()) {
        SetMousePointer(pointer);
    }
}

void frmPreview::CreateControls(QWidget& client) {
    // Each load starts with a fresh Controls, so the arrays below fill from index 0 and the
    // previous set is destroyed.
    controls_ = std::make_unique<Controls>();
    Controls& c = *controls_;

    // The order fixes the indexes that CmdOperations_Click switches on. ToggleZoom also relies on
    // it, rewriting the caption of index 2.
    static const char* const kOperations[] = {"&Print", "&Setup", "&Zoom In", "&Option", "&Close"};
    static const double kOperationLefts[] = {570, 1650, 2750, 3860, 4960};
    for (int i = 0; i < 5; ++i) {
        c.cmdOperations.Add(AddCommandButton(client, QString::fromLatin1(kOperations[i]),
                                             {kOperationLefts[i], 50, 1090, 325}));
    }
    // The order must follow the values of MoveButton, since the enum and the array index are cast
    // into each other.
    static const char* const kMoves[] = {"|<", "<<", ">>", ">|"};
    static const double kMoveLefts[] = {7350, 7845, 8340, 8835};
    for (int i = 0; i < 4; ++i) {
        c.cmdMove.Add(AddCommandButton(client, QString::fromLatin1(kMoves[i]),
                                       {kMoveLefts[i], 50, 495, 325}));
    }
    c.lbPageNo = &AddLabel(client, QStringLiteral("Page 1 of 1"), {9720, 100, 1545, 195});
    AtLeastOneLineHigh(*c.lbPageNo);

    c.pbBase.SetBorderStyle(1);
    c.pbBase.SetBackColor(client.palette().color(QPalette::Dark));
    c.pbBase.Widget(&client);
    c.pbBase.Move(330, 390, 11235, 7455);

    c.pbData.SetAppearance(0);
    c.pbData.SetBorderStyle(1);
    c.pbData.SetAutoRedraw(true);
    // The page is a child of the viewport, so its position is relative to pbBase. Scrolling is
    // nothing more than moving pbData inside it.
    c.pbData.Widget(c.pbBase.Widget());
    c.pbData.Move(2400, 1200, 4935, 2535);

    // The hidden surfaces need no widget.
    c.pbTempData.SetAutoRedraw(true);
    c.pbTempData.SetVisible(false);
    c.pbTemp.SetAutoRedraw(true);
    c.pbTemp.SetAutoSize(true);
    c.pbTemp.SetVisible(false);
    c.pbTemp.Move(9240, 1320, c.pbTemp.Width(), c.pbTemp.Height());
    c.GData.SetWidth(2535);
    c.GData.SetHeight(1455);

    c.HS = &AddScrollBar(client, Qt::Horizontal, {0, 7920, 11175, 255});
    c.VS = &AddScrollBar(client, Qt::Vertical, {11180, 480, 255, 7455});

    c.PrintPopup = &AddPopupMenu(client, QStringLiteral("PrintPopMenu"));
    c.MenuPrint = &AddMenuItem(*c.PrintPopup, QStringLiteral("&Print"));
    c.MenuSetup = &AddMenuItem(*c.PrintPopup, QStringLiteral("&Setup"));
    c.MenuOption = &AddMenuItem(*c.PrintPopup, QStringLiteral("Option"));
    c.MenuClose = &AddMenuItem(*c.PrintPopup, QStringLiteral("&Close"));

    OnEach(c.cmdOperations, &QPushButton::clicked, [this](int i) { CmdOperations_Click(i); });
    OnEach(c.cmdMove, &QPushButton::clicked,
           [this](int i) { cmdMove_Click(static_cast<MoveButton>(i)); });
    On(*c.HS, &QScrollBar::valueChanged, [this] { HS_Change(); });
    On(*c.VS, &QScrollBar::valueChanged, [this] { VS_Change(); });
    On(*c.MenuPrint, &QAction::triggered, [this] { PrintData(); });
    On(*c.MenuSetup, &QAction::triggered, [this] { ShowPrintSetup(); });
    On(*c.MenuOption, &QAction::triggered, [this] { MenuOption_Click(); });
    On(*c.MenuClose, &QAction::triggered, [this] { ClosePreview(); });
    c.pbBase.onResize = [this] { Guarded([this] { ViewportResized(); }); };
    c.pbBase.onMouseDown = [this](int button, int, double, double) {
        Guarded([this, button] { ViewportMouseDown(button); });
    };
    // Shares the viewport's handler, so the menu opens over the page as well as beside it. The
    // viewport's handler has to be assigned before this line.
    c.pbData.onMouseDown = c.pbBase.onMouseDown;
}

// Prepares settings and surfaces, lays out the pages, then shows the first one fitted. The sheet
// surface is sized before LayOut because the page is composed on it.
void frmPreview::OnLoad() {
    CatchingAndUnload("Load", [this] {
        PrintControlVariables& s = Settings();
        Controls& c = C();
        SetLeft(screen::Width() / 2 - ScaleWidth() / 2);
        SetTop(screen::Height() / 2 - ScaleHeight() / 2);
        LockWindowUpdate(&Widget());
        c.lbPageNo->setAutoFillBackground(true);
        c.lbPageNo->setBackgroundRole(QPalette::Window);
        s.strPrinterFont = QStringLiteral("Times New Roman");
        CurrentPrinter().SetFontName(s.strPrinterFont);
        // Every load goes back to this corner, whatever was chosen before. The page settings
        // dialog reads it when it loads.
        s.strPageNoPos = QStringLiteral("Bottom Right");
        // Cleared so that the activation following this load does not lay everything out a second
        // time.
        s.bRecalcPages = false;
        bFitToWindow = true;
        SizeSheetSurface();
        LockWindowUpdate(nullptr);
        LockWindowUpdate(c.pbBase.hWnd());
        LayOut();
        if (!IsLoaded()) {
            return;  // page 1 failed and unloaded the window
        }
        // ToggleZoom flips the flag, so false here makes it end in the fitted view with the
        // matching caption.
        bFitToWindow = false;
        ToggleZoom();
        LockWindowUpdate(nullptr);
    });
}

// Updates the caption and carries out a layout requested through bRecalcPages, for instance by OK
// in the page settings dialog. After such a layout the fitted view is shown, whichever view was on
// before.
void frmPreview::OnActivate() {
    if (activating_ || ReportingFailure()) {
        return;
    }
    activating_ = true;
    // The destructor resets activating_ on every way out, including an exception, so a failed
    // activation cannot block later ones.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{activating_};
    CatchingAndUnload("Activate", [this] {
        PrintControlVariables& s = Settings();
        LockWindowUpdate(C().pbBase.hWnd());
        SetCaption(QStringLiteral("Print Preview  [ ") + CurrentPrinter().DeviceName() +
                   QStringLiteral(" ]"));
        if (s.bRecalcPages && !inPrinterDialog_) {
            // Cleared before the work starts, so one request gives one layout even if that layout
            // fails.
            s.bRecalcPages = false;
            LayOut();
            if (!IsLoaded()) {
                return;
            }
            bFitToWindow = false;
            ToggleZoom();
        }
        // A window loaded by a direct print keeps that print's layout.
        DisableMoveForSinglePage();
        LockWindowUpdate(nullptr);
    });
}

// Stacks the button row, the viewport and the scroll bars, giving the viewport what is left. With
// the origin at 0, a client area of 11490 by 8160 and bars 255 thick, the viewport starts at 425
// and measures 11235 by 7480. A change of its size reaches ViewportResized through
// pbBase.onResize.
void frmPreview::OnResize() {
    if (!controls_ || !controls_->HS) {
        return;  // the controls are not made yet
    }
    Controls& c = C();
    const double T = ScaleTop();
    const double L = ScaleLeft();
    const double W = ScaleWidth();
    const double H = ScaleHeight();
    for (int i = 0; i < c.cmdOperations.Count(); ++i) {
        twips::SetTop(c.cmdOperations[i], T + 25);
    }
    for (int i = 0; i < c.cmdMove.Count(); ++i) {
        twips::SetTop(c.cmdMove[i], T + 50);
    }
    twips::SetTop(*c.lbPageNo, T + 100);
    // Too small a window gives an empty viewport rather than a failure.
    const double baseTop = T + 425;
    const double baseWidth = std::max(0.0, W - twips::Width(*c.VS));
    const double baseHeight = std::max(0.0, H - (baseTop + twips::Height(*c.HS)));
    c.pbBase.Move(L, baseTop, baseWidth, baseHeight);
    twips::Place(*c.VS, c.pbBase.Width(), c.pbBase.Top(), twips::Width(*c.VS), c.pbBase.Height());
    twips::Place(*c.HS, twips::Left(*c.HS), T + 425 + c.pbBase.Height(), c.pbBase.Width(),
                 twips::Height(*c.HS));
}

// Refits the page in the fitted view only. Sizing comes before painting because PaintSheetFitted
// takes its measurements from pbData.
void frmPreview::ViewportResized() {
    if (!bFitToWindow || !IsLoaded()) {
        return;
    }
    Controls& c = C();
    LockWindowUpdate(c.pbBase.hWnd());
    SetWindowForZoomIn();
    // The page image again, refitted: left as it was, it would keep its old
    // size in the corner of a refitted white sheet.
    c.pbData.SetPicture(Picture());
    PaintSheetFitted();
    LockWindowUpdate(nullptr);
}

void frmPreview::OnKeyDown(int& keyCode, int) {
    if (keyCode == keys::kEscape) {
        keyCode = 0;
        Form::Unload();
    }
}

void frmPreview::ViewportMouseDown(int button) {
    if (button == 2 && IsLoaded()) {
        PopupMenu(*C().PrintPopup);
    }
}

void frmPreview::ClosePreview() {
    Form::Unload();
}

// Zoom is index 2, and an index outside 0 to 4 does nothing.
void frmPreview::CmdOperations_Click(int index) {
    CatchingAndUnload("CmdOperations_Click", [this, index] {
        switch (index) {
            case 0:
                PrintData();
                break;
            case 1:
                ShowPrintSetup();
                break;
            case 2:
                ToggleZoom();
                break;
            case 3:
                ShowPageSettings();
                break;
            case 4:
                ClosePreview();
                break;
            default:
                break;
        }
    });
}

void frmPreview::MenuOption_Click() {
    // The menu's Option has no handler of its own; it fails like the button.
    CatchingAndUnload("MenuOption_Click", [this] { ShowPageSettings(); });
}

// --- navigation -------------------------------------------------------------

void frmPreview::SetMoves(bool first, bool previous, bool next, bool last) {
    SetMoveEnabled(MoveButton::First, first);
    SetMoveEnabled(MoveButton::Previous, previous);
    SetMoveEnabled(MoveButton::Next, next);
    SetMoveEnabled(MoveButton::Last, last);
}

// Sets the button states for First and Last here, because their target does not depend on the
// current page; Previous and Next are settled in cmdButtonMoveControl.
void frmPreview::cmdMove_Click(MoveButton button) {
    CatchingAndUnload("CmdMove_Click", [this, button] {
        Controls& c = C();
        LockWindowUpdate(c.pbBase.hWnd());
        SetMousePointer(kPointerHourglass);
        if (button == MoveButton::First) {
            SetMoves(false, false, true, true);
        } else if (button == MoveButton::Last) {
            SetMoves(true, true, false, false);
        }
        cmdButtonMoveControl(button);
        // cmdButtonMoveControl handles its own failure by unloading the window, so this procedure
        // has to look before it carries on.
        if (!IsLoaded()) {
            return;
        }
        LockWindowUpdate(nullptr);
        SetMousePointer(kPointerDefault);
    });
}

// Works out the target page, sets the buttons for it and has it drawn. With three pages, Next from
// page 1 gives 2, which is below 3, so all four buttons are enabled; Next again gives 3 and
// disables Next and Last. Previous from page 2 gives 1 and disables First and Previous.
void frmPreview::cmdButtonMoveControl(MoveButton button) {
    CatchingAndUnload("cmdButtonMoveControl", [this, button] {
        PrintControlVariables& s = Settings();
        const qint16 page = s.iCurrPage;
        qint16 next = page;
        switch (button) {
            case MoveButton::First:
                next = 1;
                break;
            case MoveButton::Previous:
                next = ToInteger(double(page) - 1);
                if (next > 1) {
                    SetMoves(true, true, true, true);
                } else {
                    SetMoves(false, false, true, true);
                }
                break;
            case MoveButton::Next:
                next = ToInteger(double(page) + 1);
                if (next < s.iTotalPages) {
                    SetMoves(true, true, true, true);
                } else {
                    SetMoves(true, true, false, false);
                }
                break;
            case MoveButton::Last:
                next = s.iTotalPages;
                break;
            default:
                return;
        }
        if (next < 1 || next > s.DataInfo.Count()) {
            // No such page (a one-page layout left a button enabled): stay.
            DisableMoveForSinglePage();
            return;
        }
        // DataInfo is indexed from 1 like the page numbers, so the range test above is what keeps
        // the lookup below valid.
        s.iCurrPage = next;
        UpdatePageLabel();
        const DataInfoRec r = s.DataInfo(s.iCurrPage);
        CopyMorePagesA(r.sSCol, r.sECol, r.sSRow, r.sERow);
    });
}

// The check after the layout matters because a failure may have unloaded the window, and setting a
// button goes through Loaded(), which would load it again.
void frmPreview::LayOut() {
    CalculagePrintDataSettings();
    if (IsLoaded()) {
        DisableMoveForSinglePage();
    }
}

// Covers zero pages as well as one. With more pages the buttons keep the states they have.
void frmPreview::DisableMoveForSinglePage() {
    if (Settings().iTotalPages <= 1) {
        SetMoves(false, false, false, false);
    }
}

// --- the two views ----------------------------------------------------------

void frmPreview::ToggleZoom() {
    // Both views draw on the composed sheet in pbTempData: actual size shows it as pbData's
    // picture, the fitted view paints it scaled. The button's caption names what the next click
    // will do, so the fitted view reads "Zoom In" and is set up by SetWindowForZoomIn.
    Controls& c = C();
    LockWindowUpdate(c.pbBase.hWnd());
    SetMousePointer(kPointerHourglass);
    c.pbData.SetPicture(Picture());
    if (bFitToWindow) {
        // The flag changes before the window is arranged because the scroll handlers read it: they
        // must move the page when the ranges are reset for actual size, and ignore the resets made
        // for the fitted view.
        bFitToWindow = false;
        c.cmdOperations[2].setText(QStringLiteral("&Zoom Out"));
        SetWindowForZoomOut();
        c.pbData.SetPicture(c.pbTempData.GetPicture());
    } else {
        bFitToWindow = true;
        c.cmdOperations[2].setText(QStringLiteral("&Zoom In"));
        SetWindowForZoomIn();
        PaintSheetFitted();
    }
    SetMousePointer(kPointerDefault);
    LockWindowUpdate(nullptr);
}

void frmPreview::PaintSheetFitted() {
    Controls& c = C();
    // Leaves 500 twips free on the left and right and 100 above and below. A pbData measuring 5000
    // by 7000 inside gets an image of 4000 by 6800.
    c.pbData.PaintPicture(c.pbTempData.GetPicture(), 500, 100, c.pbData.ScaleWidth() - 1000,
                          c.pbData.ScaleHeight() - 200);
}

// Finds the largest whole percentage, at most 100, at which the sheet fits the viewport less 120
// twips each way. A sheet of 12240 by 15840 in a viewport of 11235 by 7480 has 7360 of height to
// use: 47 percent needs 7444.8 and fails, 46 percent needs 7286.4 and is taken.
void frmPreview::SetWindowForZoomIn() {
    Controls& c = C();
    const Printer& printer = CurrentPrinter();
    c.HS->SetValue(c.HS->Min());
    c.HS->setEnabled(false);
    c.VS->SetValue(c.VS->Min());
    c.VS->setEnabled(false);

    // Full size is the starting value, and it stays if not even 1 percent fits.
    c.pbData.SetHeight(printer.ScaleHeight());
    c.pbData.SetWidth(printer.ScaleWidth());
    const float roomHeight = static_cast<float>(c.pbBase.ScaleHeight() - 120);
    const float roomWidth = static_cast<float>(c.pbBase.ScaleWidth() - 120);
    for (qint16 p = 100; p >= 1; --p) {
        const float h = static_cast<float>(printer.ScaleHeight() * p / 100);
        const float w = static_cast<float>(printer.ScaleWidth() * p / 100);
        if (roomHeight >= h && roomWidth >= w) {
            c.pbData.SetHeight(h);
            c.pbData.SetWidth(w);
            break;
        }
    }
    c.pbData.SetLeft((c.pbBase.ScaleWidth() - c.pbData.Width() - 60) / 2);
    c.pbData.SetTop((c.pbBase.ScaleHeight() - c.pbData.Height() - 60) / 2);
}

void frmPreview::SetScrollRange(ScrollBar& bar, double overhang, double& unit) {
    const ScrollRange range = ScrollRangeFor(overhang);
    // Stored before the bar is touched, because a change of its value calls HS_Change or
    // VS_Change, which multiply by this unit. An overhang of 50000 gives unit 2 and a maximum of
    // 25000, so the end of the bar still stands for 50000 twips and a small step moves 20.
    unit = range.unit;
    bar.SetMin(0);
    bar.SetMax(range.max);
    bar.SetSmallChange(10);
    bar.SetLargeChange(range.largeChange);
    // The page starts at the bar's origin.
    bar.SetValue(0);
}

// Gives the page the printer's full size and treats each direction on its own: a sheet that fits
// is centred and its bar disabled, a larger one starts 60 twips in and scrolls.
void frmPreview::SetWindowForZoomOut() {
    Controls& c = C();
    const Printer& printer = CurrentPrinter();
    c.pbData.Move(c.pbBase.ScaleLeft() + 60, c.pbBase.ScaleTop() + 60, ToLong(printer.Width()),
                  ToLong(printer.Height()));
    if (static_cast<float>(c.pbBase.ScaleWidth() - 180) > printer.ScaleWidth()) {
        c.HS->setEnabled(false);
        c.pbData.SetLeft((c.pbBase.ScaleWidth() - printer.ScaleWidth() - 180) / 2);
    } else {
        c.HS->setEnabled(true);
        // The difference is negative for a page wider than the viewport, hence the absolute value.
        // For a viewport of 11235 and a page of 12240 it is 1185: scrolled to the end, the page's
        // left edge is at -1125 and its right edge at 11115, leaving 120 twips visible beyond it.
        SetScrollRange(*c.HS, std::abs(c.pbBase.ScaleWidth() - c.pbData.ScaleWidth() - 180),
                       hsUnit_);
    }
    if (static_cast<float>(c.pbBase.ScaleHeight() - 180) > printer.ScaleHeight()) {
        c.VS->setEnabled(false);
        c.pbData.SetTop((c.pbBase.ScaleHeight() - printer.ScaleHeight() - 180) / 2);
    } else {
        c.VS->setEnabled(true);
        SetScrollRange(*c.VS, std::abs(c.pbBase.ScaleHeight() - c.pbData.ScaleHeight() - 180),
                       vsUnit_);
    }
}

void frmPreview::HS_Change() {
    if (IsLoaded() && !bFitToWindow) {
        // The 60 is the page's starting offset from SetWindowForZoomOut, and the two must agree or
        // the page jumps at the first scroll. At value 25000 and unit 2 the left edge is at
        // -49940.
        C().pbData.SetLeft(60 - C().HS->Value() * hsUnit_);
    }
}

void frmPreview::VS_Change() {
    if (IsLoaded() && !bFitToWindow) {
        C().pbData.SetTop(60 - C().VS->Value() * vsUnit_);
    }
}

// --- what the page engine drives ----------------------------------------------

bool frmPreview::MoveEnabled(MoveButton button) {
    return cmdMove(button).isEnabled();
}

// Like the other members below that use Loaded(), this loads an unloaded window instead of
// failing.
void frmPreview::SetMoveEnabled(MoveButton button, bool enabled) {
    cmdMove(button).setEnabled(enabled);
}

void frmPreview::RefreshPageLabel() {
    // repaint() draws at once, while update() would wait for the event loop, so the label is
    // current even during long work.
    Loaded().lbPageNo->repaint();
}

QString frmPreview::PageLabelCaption() {
    return Loaded().lbPageNo->text();
}

void frmPreview::SetPageLabelCaption(const QString& caption) {
    Loaded().lbPageNo->setText(caption);
}

GridControl& frmPreview::GData() {
    return Loaded().GData;
}
PictureBox& frmPreview::pbTemp() {
    return Loaded().pbTemp;
}

QPushButton& frmPreview::cmdOperations(int index) {
    return Loaded().cmdOperations[index];
}
QPushButton& frmPreview::cmdMove(MoveButton button) {
    return Loaded().cmdMove[static_cast<int>(button)];
}
QLabel& frmPreview::lbPageNo() {
    return *Loaded().lbPageNo;
}
// The surface is part of the current Controls, which the next load replaces, so a reference to it
// must not be kept across an unload and reload.
PictureBox& frmPreview::pbBase() {
    return Loaded().pbBase;
}
PictureBox& frmPreview::pbData() {
    return Loaded().pbData;
}
PictureBox& frmPreview::pbTempData() {
    return Loaded().pbTempData;
}
ScrollBar& frmPreview::HS() {
    return *Loaded().HS;
}
ScrollBar& frmPreview::VS() {
    return *Loaded().VS;
}
QMenu& frmPreview::PrintPopup() {
    return *Loaded().PrintPopup;
}
QAction& frmPreview::MenuPrint() {
    return *Loaded().MenuPrint;
}
QAction& frmPreview::MenuSetup() {
    return *Loaded().MenuSetup;
}
QAction& frmPreview::MenuOption() {
    return *Loaded().MenuOption;
}
QAction& frmPreview::MenuClose() {
    return *Loaded().MenuClose;
}

}  // namespace KOLVEPreview
