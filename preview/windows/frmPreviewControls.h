// The controls of the preview window, made afresh at every load.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include "core/LogError.h"
#include "platform/draw/PictureBox.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/Printers.h"
#include "windows/frmPreview.h"

namespace KOLVEPreview {

struct frmPreview::Controls {
    ControlArray<QPushButton> cmdOperations;  // 0 Print, 1 Setup, 2 Zoom, 3 Option, 4 Close
    ControlArray<QPushButton> cmdMove;        // by MoveButton
    QPointer<QLabel> lbPageNo;
    PictureBox pbBase;      // the viewport
    PictureBox pbData;      // the page as the user sees it
    PictureBox pbTempData;  // hidden: the composed sheet
    PictureBox pbTemp;      // hidden: the framed grid picture
    FlexGrid GData;         // hidden: one page's cells
    QPointer<ScrollBar> HS;
    QPointer<ScrollBar> VS;
    QPointer<QMenu> PrintPopup;
    QPointer<QAction> MenuPrint, MenuSetup, MenuOption, MenuClose;
};

inline Printer& CurrentPrinter() {
    return Printers::Current();
}

template <class Body>
bool frmPreview::CatchingProcedure(const char* label, bool unload, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        const FailureInfo info = DescribeFailure(error);
        // The message box re-activates this window when it closes; that
        // activation is ignored while the report is up (ReportingFailure).
        LogError(QString::number(info.number), info.description,
                 SourceText(Module::kPreview, QLatin1String(label)));
        if (unload) {
            Form::Unload();
        }
        return false;
    }
}

template <class Body>
bool frmPreview::CatchingAndUnload(const char* label, Body&& body) {
    return CatchingProcedure(label, true, std::forward<Body>(body));
}

}  // namespace KOLVEPreview
