// IPrinter: the one class a host creates. Its members only read and write the
// calling thread's print settings record; ShowPreview and PrintReport show
// the preview or print through the status window, and never fail to the host.
#pragma once

#include <KOLVEPreview/Dispatch.h>
#include <KOLVEPreview/Export.h>

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <optional>

namespace KOLVEPreview {

class VSFlexGrid;

enum TitleAlignment : qint32 { ALIGNLEFT = 1, ALIGNCENTER = 2, ALIGNRIGHT = 3 };

// What the title and date calls take for the arguments left out, here and
// through the dispatch interface.
namespace TitleDefaults {
inline QString FontName() {
    return QStringLiteral("Times New Roman");
}
inline constexpr TitleAlignment Alignment = ALIGNCENTER;
inline constexpr qint16 Title1Size = 16;
inline constexpr qint16 Title2Size = 12;
inline constexpr qint16 Title3Size = 12;
inline constexpr qint16 Title4Size = 16;
inline constexpr qint16 CurrDateSize = 10;
}  // namespace TitleDefaults

// Dispatch identifiers of _IPrinter.
namespace DispId {
inline constexpr DISPID HasPrinter = 0x60030007;
inline constexpr DISPID CurrDate = 0x60030008;
inline constexpr DISPID Title1 = 0x60030009;
inline constexpr DISPID Title4 = 0x6003000A;
inline constexpr DISPID Title2 = 0x6003000B;
inline constexpr DISPID Title3 = 0x6003000C;
inline constexpr DISPID IsDefaultPrinter = 0x6003000D;
inline constexpr DISPID SourceGrid = 0x68030006;
inline constexpr DISPID FixedRows = 0x68030005;
inline constexpr DISPID StartRow = 0x68030004;
inline constexpr DISPID ShowPreview = 0x6003000F;
inline constexpr DISPID PrintReport = 0x60030010;
// "Seprator" (sic): the member's name as late-bound callers know it.
inline constexpr DISPID TitleSeprator = 0x68030003;
inline constexpr DISPID ErrorLogFile = 0x68030000;
}  // namespace DispId

class KOLVE_PREVIEW_EXPORT IPrinter {
  public:
    // Resets the title fonts, alignments and sizes, the margins, FixedRows
    // and the separator flag of this thread's record; texts, the date line,
    // StartRow, the grid and the log path stay.
    IPrinter();
    IPrinter(const IPrinter&) = delete;
    IPrinter& operator=(const IPrinter&) = delete;

    bool HasPrinter();

    // Each argument is stored only when given a value: a non-empty text, a
    // size or alignment above 0. An alignment beyond 16 bits raises 6 and
    // stores nothing.
    void CurrDate(const QString& Message, const QString& FontName = TitleDefaults::FontName(),
                  qint16 FontSize = TitleDefaults::CurrDateSize);
    void Title1(const QString& Message, TitleAlignment Alignment = TitleDefaults::Alignment,
                const QString& FontName = TitleDefaults::FontName(),
                qint16 FontSize = TitleDefaults::Title1Size);
    void Title4(const QString& Message, TitleAlignment Alignment = TitleDefaults::Alignment,
                const QString& FontName = TitleDefaults::FontName(),
                qint16 FontSize = TitleDefaults::Title4Size);
    void Title2(const QString& Message, TitleAlignment Alignment = TitleDefaults::Alignment,
                const QString& FontName = TitleDefaults::FontName(),
                qint16 FontSize = TitleDefaults::Title2Size);
    void Title3(const QString& Message, TitleAlignment Alignment = TitleDefaults::Alignment,
                const QString& FontName = TitleDefaults::FontName(),
                qint16 FontSize = TitleDefaults::Title3Size);

    // Whether a printer is installed; empty after a failure (reported).
    std::optional<bool> IsDefaultPrinter();

    // The host's grid, not examined; the host keeps it alive while set.
    void SetSourceGrid(VSFlexGrid* vNewValue);
    // The grid's FixedRows as the last ShowPreview or PrintReport took it.
    qint16 FixedRows() const;
    // 0-based: one less than the value last written.
    float StartRow() const;
    // Values of 0 or less are ignored; a value that is not a number raises 13.
    void SetStartRow(const Variant& vNewValue);

    void ShowPreview();
    void PrintReport(bool PrintDialog);

    // "Seprator" (sic): kept as callers know it.
    bool TitleSeprator() const;
    void SetTitleSeprator(bool vNewValue);
    QString ErrorLogFile() const;
    void SetErrorLogFile(const QString& vNewValue);
};

}  // namespace KOLVEPreview
