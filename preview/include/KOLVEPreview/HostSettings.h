// What a host sets up around IPrinter: the printer a report goes to and how
// the preview places the page number. Like the print settings IPrinter keeps,
// all of it belongs to the calling thread. Failures raise PlatformError.
#pragma once

#include <KOLVEPreview/Export.h>

#include <QString>
#include <QStringList>

namespace KOLVEPreview {

// Paper sizes and orientations by their familiar numbers.
namespace paper {
inline constexpr int kLetter = 1;
inline constexpr int kA4 = 9;
inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;
}  // namespace paper

// The printers collection: the system's print queues, then the printers the
// host registered.
KOLVE_PREVIEW_EXPORT QStringList PrinterNames();

// A printer that writes a PDF file, with quarter-inch margins. Registering a
// name again changes that printer's file. An empty name raises 380.
KOLVE_PREVIEW_EXPORT void RegisterPdfPrinter(const QString& name, const QString& pdfPath);

// Makes the printer of exactly this name the current one; 482 when there is
// no such printer.
KOLVE_PREVIEW_EXPORT void SetCurrentPrinter(const QString& name);

// The current printer's name; empty when there are no printers.
KOLVE_PREVIEW_EXPORT QString CurrentPrinterName();

// Paper size and orientation of the current printer; a paper size of 0 is the
// printer's own: a print queue's default paper, Letter for a PDF printer.
// 482 without printers, 380 for a value the printer does not know.
KOLVE_PREVIEW_EXPORT void SetPrinterPaper(int paperSize, int orientation);

// The width of the current printer's drawing area (the sheet less its
// margins), in twips; 482 without printers.
KOLVE_PREVIEW_EXPORT double PrinterDrawingWidth();

// The name of the next print jobs in the queue and the Title of the PDF files
// they write; empty restores the default, "KOLVE Preview".
KOLVE_PREVIEW_EXPORT void SetDocumentName(const QString& name);

// Where the next preview or print puts the page number: "Top Left",
// "Top Right", "Bottom Left", "Bottom Right", or "" for none. The preview
// window chooses its own corner when it loads, so this loads it first (and
// raises what loading it raises).
KOLVE_PREVIEW_EXPORT void SetPageNumberPosition(const QString& position);

// Prints of this thread with no status window: each starts at once and shows
// nothing (a script's PDF, a server's job). Off by default.
KOLVE_PREVIEW_EXPORT void SetSilentPrint(bool silent);

// Whether the printer dialog of the last PrintReport(True) was confirmed.
KOLVE_PREVIEW_EXPORT bool PrinterSelected();

// Unloads the component's windows on this thread; a host calls it before its
// application object goes.
KOLVE_PREVIEW_EXPORT void ReleaseWindows();

}  // namespace KOLVEPreview
