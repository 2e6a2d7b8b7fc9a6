// The printer: a drawing surface writing a PDF (a file of the host's, or a
// system queue's job), or a recording-only printer that writes nothing.
// Drawing is written at once as vectors; a sheet is started only when
// something is drawn on it, so a NewPage that nothing follows adds no sheet.
// A queue's job is drawn into a private PDF and handed to the spooler at
// EndDoc, so a job the system refuses fails there, with its reason.
// Failures raise PlatformError 482 (the job) or 380 (a setting).
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/draw/PictureRecorder.h"
#include "platform/draw/SurfaceCommon.h"

namespace KOLVEPreview {

// Unprintable edges of the sheet, twips.
struct PageMargins {
    double left = 360, top = 360, right = 360, bottom = 360;
    static PageMargins All(double m) { return {m, m, m, m}; }
    bool operator==(const PageMargins&) const = default;
};

enum class PrinterKind { SystemQueue, Pdf, Recording };

class Printer : public SurfaceCommon<PrinterSurface> {
  public:
    // A printer named `deviceName`; `target` is the queue's name for a
    // system queue, the output file for a PDF printer, ignored otherwise.
    Printer(PrinterKind kind, QString deviceName, QString target, PageMargins margins);
    ~Printer() override;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    PrinterKind Kind() const { return kind_; }
    // The PDF file written (system queue: the queue's name).
    const QString& Target() const { return target_; }
    void SetTarget(const QString& target);
    const PageMargins& Margins() const { return margins_; }
    void SetMargins(const PageMargins& margins);

    // The sheet, and the drawing area (the sheet less the margins).
    double Width() const override;
    double Height() const override;
    double ScaleWidth() const override;
    double ScaleHeight() const override;

    QString DeviceName() const override { return deviceName_; }
    int Orientation() const override { return orientation_; }
    void SetOrientation(int orientation) override;
    int PaperSize() const override { return paperSize_; }
    void SetPaperSize(int paperSize) override;
    int Copies() const override { return copies_; }
    void SetCopies(int copies) override;
    int Duplex() const override { return duplex_; }
    void SetDuplex(int duplex) override;

    void NewPage() override;
    void EndDoc() override;
    // Abandons the job: what was drawn is dropped, no file is finished.
    void KillDoc();

    bool JobActive() const { return jobActive_; }
    // Sheets of the running job so far (the one being drawn included).
    int SheetsInJob() const { return sheetsInJob_; }
    // Jobs ended with EndDoc, and their sheets, since the printer was made.
    int JobsEnded() const { return jobsEnded_; }
    int SheetsPrinted() const { return sheetsPrinted_; }

    // Keeping the drawn sheets (off by default; always on for a recording
    // printer): one picture of the drawing area per sheet, with every
    // operation drawn on it, in the drawing area's coordinates.
    bool RecordPages() const { return recordPages_; }
    void SetRecordPages(bool on);
    // Sheets of ended jobs, and of the running job up to the one in hand.
    const std::vector<Picture>& RecordedPages() const { return recorded_; }
    void ClearRecordedPages() { recorded_.clear(); }

  protected:
    void Emit(DrawOp op) override;

  private:
    struct Device;
    void BeginSheet();
    void StartJob();
    void FinishRecordedSheet();
    void StartPage();
    void DropJob();
    [[noreturn]] void Fail(const QString& why) const;

    PrinterKind kind_;
    QString deviceName_;
    QString target_;
    PageMargins margins_;
    int orientation_ = 1;
    int paperSize_ = 9;
    int copies_ = 1;
    int duplex_ = 1;

    bool jobActive_ = false;
    bool sheetOpen_ = false;    // something is drawn on the current sheet
    bool layoutDirty_ = false;  // paper or orientation changed since the sheet began
    int sheetsInJob_ = 0;
    int jobCopies_ = 1;  // a running job keeps the settings it began with
    int jobDuplex_ = 1;
    int jobPaper_ = 9;
    int jobsEnded_ = 0;
    int sheetsPrinted_ = 0;

    bool recordPages_ = false;
    PictureRecorder sheet_;
    double sheetWidth_ = 0, sheetHeight_ = 0;
    std::vector<Picture> recorded_;
    std::size_t jobFirstRecorded_ = 0;

    std::unique_ptr<Device> device_;
};

}  // namespace KOLVEPreview
