// The settings members of IPrinter. ShowPreview, PrintReport, HasPrinter and
// IsDefaultPrinter drive the windows and the platform: PrinterJobs.cpp.
#include <KOLVEPreview/IPrinter.h>

#include "core/Numeric.h"
#include "core/PrintControlVariables.h"
#include "platform/grid/FlexGrid.h"
#include "windows/WindowRegistration.h"

namespace KOLVEPreview {

namespace {

// The rule of every title line: only given values are stored.
void SetTitle(QString& text, qint16& align, QString& font, qint16& size, const QString& message,
              TitleAlignment alignment, const QString& fontName, qint16 fontSize) {
    // The alignment is checked before anything is stored, so a call that
    // overflows leaves the line as it was.
    const bool hasAlignment = static_cast<qint32>(alignment) > 0;
    // Zero or a negative alignment counts as not given and keeps the stored one; 40000 does not
    // fit 16 bits and raises the overflow.
    const qint16 newAlign = hasAlignment ? ToInteger(static_cast<qint32>(alignment)) : align;
    // An empty message also means not given, so it does not clear an earlier title.
    if (!message.isEmpty()) {
        text = message;
    }
    align = newAlign;
    if (!fontName.isEmpty()) {
        font = fontName;
    }
    if (fontSize > 0) {
        size = fontSize;
    }
}

}  // namespace

IPrinter::IPrinter() {
    // The windows are this thread's from its first IPrinter on.
    EnsurePreviewWindows();
    // The values go into the thread's record, not into this object. A second IPrinter on the same
    // thread therefore puts these fields back for the first one too, while title texts, source
    // grid and log path stay.
    PrintControlVariables& s = Settings();
    s.strTitle1Font = s.strTitle2Font = s.strTitle3Font = s.strTitle4Font =
        TitleDefaults::FontName();
    s.iTitle1Align = s.iTitle2Align = s.iTitle3Align = s.iTitle4Align = TitleDefaults::Alignment;
    // The record's own starting sizes, not the calls' defaults.
    s.iTitle1Size = 16;
    s.iTitle2Size = 12;
    s.iTitle3Size = 10;
    s.iTitle4Size = 10;
    s.lLeftMargin = 100;
    s.lRightMargin = 100;
    s.iFixedRows = 0;
    s.bTitleSeprator = false;
}

// Follows the rule of the title lines, without an alignment. The constructor sets no date font or
// size, so both stay as the record has them until they are given here.
void IPrinter::CurrDate(const QString& Message, const QString& FontName, qint16 FontSize) {
    PrintControlVariables& s = Settings();
    if (!Message.isEmpty()) {
        s.strCurrDate = Message;
    }
    if (!FontName.isEmpty()) {
        s.strCurrDateFont = FontName;
    }
    if (FontSize > 0) {
        s.iCurrDateSize = FontSize;
    }
}

void IPrinter::Title1(const QString& Message, TitleAlignment Alignment, const QString& FontName,
                      qint16 FontSize) {
    PrintControlVariables& s = Settings();
    // SetTitle gets references to the record's fields and writes them in place; its overflow is
    // not caught here and reaches the caller.
    SetTitle(s.strTitle1, s.iTitle1Align, s.strTitle1Font, s.iTitle1Size, Message, Alignment,
             FontName, FontSize);
}

void IPrinter::Title2(const QString& Message, TitleAlignment Alignment, const QString& FontName,
                      qint16 FontSize) {
    PrintControlVariables& s = Settings();
    SetTitle(s.strTitle2, s.iTitle2Align, s.strTitle2Font, s.iTitle2Size, Message, Alignment,
             FontName, FontSize);
}

void IPrinter::Title3(const QString& Message, TitleAlignment Alignment, const QString& FontName,
                      qint16 FontSize) {
    PrintControlVariables& s = Settings();
    SetTitle(s.strTitle3, s.iTitle3Align, s.strTitle3Font, s.iTitle3Size, Message, Alignment,
             FontName, FontSize);
}

void IPrinter::Title4(const QString& Message, TitleAlignment Alignment, const QString& FontName,
                      qint16 FontSize) {
    PrintControlVariables& s = Settings();
    SetTitle(s.strTitle4, s.iTitle4Align, s.strTitle4Font, s.iTitle4Size, Message, Alignment,
             FontName, FontSize);
}

void IPrinter::SetSourceGrid(VSFlexGrid* vNewValue) {
    // Only a pointer is kept, so the host must keep the grid alive while it is set. After nullptr,
    // ShowPreview and PrintReport show a message and open nothing.
    Settings().objSourceGrid = vNewValue != nullptr ? &GridOf(*vNewValue) : nullptr;
}

qint16 IPrinter::FixedRows() const {
    // Copied from the source grid when ShowPreview or PrintReport gets going, so a later change in
    // the grid shows up only with the next of these calls.
    return Settings().iFixedRows;
}

float IPrinter::StartRow() const {
    return Settings().sStartRow;
}

// Stores one less than the given row: 5 becomes 4. Zero, negative and Empty values are ignored, as
// is True, which reads as -1; text that is no number raises a type mismatch.
void IPrinter::SetStartRow(const Variant& vNewValue) {
    const double value = vNewValue.ToDouble();
    if (value > 0) {
        // The subtraction is done in double, and going through Variant adds the range check of
        // ToFloat: 1e39 raises an overflow instead of being stored.
        Settings().sStartRow = Variant(value - 1).ToFloat();
    }
}

bool IPrinter::TitleSeprator() const {
    return Settings().bTitleSeprator;
}

void IPrinter::SetTitleSeprator(bool vNewValue) {
    Settings().bTitleSeprator = vNewValue;
}

QString IPrinter::ErrorLogFile() const {
    return Settings().strErrorLogFile;
}

void IPrinter::SetErrorLogFile(const QString& vNewValue) {
    // The path is not tried here. LogError opens it at each report and writes the line to standard
    // error if that fails.
    Settings().strErrorLogFile = vNewValue;
}

}  // namespace KOLVEPreview
