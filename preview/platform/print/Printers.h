// The printers collection of this thread: the system's print queues (CUPS,
// through Qt) followed by the PDF and recording printers a host registers.
// One of them is the current printer: the system's default queue, else the
// first one registered. With none, Count is 0 and using the printer raises
// PlatformError 482.
#pragma once

#include <QString>

#include "platform/print/Printer.h"

namespace KOLVEPreview {

class Printers {
  public:
    static int Count();
    // Item 0 to Count - 1; others raise PlatformError 9.
    static Printer& Item(int index);
    // Index of the printer with exactly this DeviceName, or -1.
    static int IndexOf(const QString& deviceName);

    static bool HasCurrent();
    static Printer& Current();
    // -1 when there is none.
    static int CurrentIndex();
    static void SetCurrent(int index);
    static void SetCurrent(const Printer& printer);

    // A printer that writes a PDF file. Registering a name again changes
    // that printer's file and margins. An empty name raises 380.
    static Printer& RegisterPdfPrinter(const QString& name, const QString& outputPath,
                                       double margins = 360);
    static Printer& RegisterPdfPrinter(const QString& name, const QString& outputPath,
                                       const PageMargins& margins);
    // A printer that only keeps its sheets as pictures (RecordedPages).
    static Printer& RegisterRecordingPrinter(const QString& name, double margins = 360);
    // Removes a registered printer (the system's queues stay); the current
    // printer falls back to the default when it was the one removed.
    static void Unregister(const QString& name);
    static void UnregisterAll();

    // The name of the jobs printed from now on, on any printer of this
    // thread: the job's title in a queue and the PDF file's Title. Empty
    // gives back the default, "KOLVE Preview".
    static void SetDocumentName(const QString& name);
    static QString DocumentName();
};

}  // namespace KOLVEPreview
