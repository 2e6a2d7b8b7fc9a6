/*
 * Turns drawing operations into printed sheets, as a PDF for a file or a system queue, as recorded
 * pictures, or both. Operations arrive at Emit, which first has BeginSheet start the job or the
 * next page if none is open, then passes the operation to the device's painter and the recorder.
 * NewPage only closes the sheet in hand, so the page after it exists once something is drawn
 * there. EndDoc completes the PDF and, for a queue, submits it, while KillDoc and the destructor
 * abandon the job through DropJob. Recording printers go through the same steps with no device.
 */
#include "platform/print/Printer.h"

#include <KOLVEPreview/QueueJob.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/base/PlatformState.h"
#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"
#include "platform/print/pdf/PdfDocument.h"
#include "platform/print/pdf/PdfPagePainter.h"

namespace KOLVEPreview {

namespace {

// A half-written file is no use to anyone; a device or a pipe the host
// named is not ours to remove.
void RemoveUnfinished(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) {
        QFile::remove(path);
    }
}

[[noreturn]] void InvalidSetting(const QString& what, int value) {
    throw PlatformError(kErrInvalidPropertyValue,
                        QString("Invalid property value: %1 %2").arg(what).arg(value));
}

}  // namespace

// The PDF of a running job and its page painter, and for a queue's job the
// private file it is drawn into until the spooler takes it.
struct Printer::Device {
    // The painter is built on the document, so the document has to be declared before it: members
    // are made in this order and destroyed in reverse.
    PdfDocument document;
    PdfPagePainter painter{document};
    QString output;
    QString title;
    std::unique_ptr<QTemporaryFile> spool;
};

Printer::Printer(PrinterKind kind, QString deviceName, QString target, PageMargins margins)
    : kind_(kind),
      deviceName_(std::move(deviceName)),
      target_(std::move(target)),
      margins_(margins),
      recordPages_(kind == PrinterKind::Recording) {
    font_ = FontSpec{QStringLiteral("Arial"), 10, false};
}

Printer::~Printer() {
    DropJob();
}

void Printer::SetTarget(const QString& target) {
    target_ = target;
}

void Printer::SetMargins(const PageMargins& margins) {
    // All four margins are checked before the assignment, so a refused value leaves the old
    // margins whole. There is no upper limit here; ScaleWidth and ScaleHeight cope with margins
    // larger than the sheet.
    for (double m : {margins.left, margins.top, margins.right, margins.bottom}) {
        if (!std::isfinite(m) || m < 0) {
            throw PlatformError(kErrInvalidPropertyValue,
                                QString("Invalid property value: margin %1").arg(m));
        }
    }
    margins_ = margins;
}

double Printer::Width() const {
    // The lookup is dereferenced unchecked because SetPaperSize refuses a code that has no sheet.
    const PaperSheet s = *PaperSheetOf(paperSize_);
    // Landscape swaps the sides: a sheet of 12240 by 15840 twips is 15840 wide, and with margins
    // of 360 ScaleWidth gives 15120. The margins do not turn with the sheet.
    return orientation_ == 2 ? s.height : s.width;
}

double Printer::Height() const {
    const PaperSheet s = *PaperSheetOf(paperSize_);
    return orientation_ == 2 ? s.width : s.height;
}

double Printer::ScaleWidth() const {
    // Margins that together exceed the sheet give 0, not a negative width.
    return std::max(0.0, Width() - margins_.left - margins_.right);
}

double Printer::ScaleHeight() const {
    return std::max(0.0, Height() - margins_.top - margins_.bottom);
}

void Printer::SetOrientation(int orientation) {
    if (orientation != 1 && orientation != 2) {
        InvalidSetting("Orientation", orientation);
    }
    if (orientation != orientation_) {
        orientation_ = orientation;
        layoutDirty_ = true;
    }
}

void Printer::SetPaperSize(int paperSize) {
    if (!PaperSheetOf(paperSize)) {
        InvalidSetting("PaperSize", paperSize);
    }
    if (paperSize != paperSize_) {
        paperSize_ = paperSize;
        layoutDirty_ = true;
    }
}

void Printer::SetCopies(int copies) {
    if (copies < 1 || copies > 9999) {
        InvalidSetting("Copies", copies);
    }
    copies_ = copies;  // for the next job: a running job keeps its count
}

void Printer::SetDuplex(int duplex) {
    if (duplex < 1 || duplex > 3) {
        InvalidSetting("Duplex", duplex);
    }
    duplex_ = duplex;
}

void Printer::SetRecordPages(bool on) {
    if (kind_ == PrinterKind::Recording) {
        return;  // recording is all such a printer does
    }
    // Switching off in the middle of a sheet discards what was recorded of it, and sheets already
    // finished stay. Switching on in the middle records the sheet only from that point.
    if (!on && sheetOpen_) {
        sheet_.Clear();
    }
    recordPages_ = on;
}

void Printer::Fail(const QString& why) const {
    throw PlatformError(kErrPrinter,
                        QString("Printer error: %1 (printer \"%2\")").arg(why, deviceName_));
}

void Printer::Emit(DrawOp op) {
    // This comes first because it may create the device and the page that the painter draws on.
    // The operation is moved into the recorder last, after the painter has read it.
    BeginSheet();
    if (device_) {
        device_->painter.Draw(op);
    }
    if (recordPages_) {
        sheet_.Append(std::move(op));
    }
}

void Printer::BeginSheet() {
    // With no job running, StartJob also opens the first page and counts it. With a job whose
    // sheet was closed by NewPage, a further page is begun and counted. With a sheet open there is
    // nothing to do.
    if (!jobActive_) {
        StartJob();
    } else if (!sheetOpen_) {
        if (device_) {
            // The painter is flushed while its own page is still the current one; BeginPage would
            // otherwise come first.
            device_->painter.Flush();
            StartPage();
        }
        ++sheetsInJob_;
    } else {
        return;
    }
    sheetOpen_ = true;
    layoutDirty_ = false;
    // The drawing area is measured as the sheet begins and used when its picture is finished, so a
    // change of paper or orientation halfway does not resize the sheet in hand.
    sheetWidth_ = ScaleWidth();
    sheetHeight_ = ScaleHeight();
}

void Printer::StartPage() {
    // The sheet's size in whole points as Qt names it, the drawing moved
    // to our own margins.
    const PaperSheet s = *PaperSheetOf(paperSize_);
    QSizeF points = QPageSize(s.qtId).sizePoints();
    if (orientation_ == 2) {
        // For A4, Qt's 595 by 842 points become 842 by 595.
        points.transpose();
    }
    device_->document.BeginPage(points.width(), points.height(), margins_.left, margins_.top);
    device_->painter.Forget();
}

// The device is built in a local variable and reaches device_ only after the document has opened.
// A failure before that leaves no job running, and the next operation drawn tries to start one
// again.
void Printer::StartJob() {
    if (kind_ != PrinterKind::Recording) {
        if (kind_ == PrinterKind::Pdf) {
            if (target_.isEmpty()) {
                Fail("no output file is set for this PDF printer");
            }
            // A relative target is resolved against the current directory. A folder that does not
            // exist is refused, not created.
            const QFileInfo dir(QFileInfo(target_).absolutePath());
            if (!dir.isDir()) {
                Fail(QString("cannot write \"%1\": the folder does not exist").arg(target_));
            }
        }
        PlatformState::ForThisThread().EnsureReleaseHook();
        auto device = std::make_unique<Device>();
        QString output = target_;
        if (kind_ == PrinterKind::SystemQueue) {
            // Whether the queue takes the job is known only when it is
            // submitted at EndDoc; until then it is drawn into a file only
            // this user can read.
            device->spool = std::make_unique<QTemporaryFile>(
                QDir(QDir::tempPath()).filePath(QStringLiteral("kolve-job-XXXXXX.pdf")));
            if (!device->spool->open()) {
                Fail(QString("cannot make the job's file: %1").arg(device->spool->errorString()));
            }
            // Opening created the file and settled its name. It is closed so the document can
            // write to it by path, and it is deleted together with the QTemporaryFile.
            device->spool->close();
            output = device->spool->fileName();
        }
        device->output = output;
        device->title = Printers::DocumentName();
        if (std::optional<QString> failed =
                device->document.Open(output, {device->title, QStringLiteral("KOLVE Preview")})) {
            Fail(QString("cannot write \"%1\": %2").arg(output, *failed));
        }
        device_ = std::move(device);
        StartPage();
    }
    jobActive_ = true;
    sheetsInJob_ = 1;
    // Marks where this job's pictures begin. With 3 sheets kept from earlier jobs it is 3, and
    // killing the job after 2 more cuts the list from 5 back to 3.
    jobFirstRecorded_ = recorded_.size();
    jobCopies_ = copies_;
    jobDuplex_ = duplex_;
    // This is the paper named to the spooler, fixed at the job's start; each page's own size still
    // follows paperSize_ in StartPage.
    jobPaper_ = paperSize_;
}

void Printer::FinishRecordedSheet() {
    // A sheet already closed by NewPage was stored then, so the sheetOpen_ test keeps EndDoc from
    // adding it twice.
    if (recordPages_ && sheetOpen_) {
        recorded_.push_back(sheet_.Finish(sheetWidth_, sheetHeight_));
    }
    sheet_.Clear();
}

void Printer::NewPage() {
    if (!jobActive_ || !sheetOpen_) {
        return;  // nothing drawn yet: the sheet in hand stays blank and unused
    }
    FinishRecordedSheet();
    // The job goes on with no sheet open. Draw, NewPage, NewPage, draw, EndDoc makes two sheets,
    // since the second NewPage finds nothing to close.
    sheetOpen_ = false;
}

void Printer::EndDoc() {
    if (!jobActive_) {
        return;
    }
    FinishRecordedSheet();
    // A failure is noted here and raised only at the end, once the job's state is cleared, so the
    // printer can start another job after the error.
    QString failure;
    if (device_) {
        device_->painter.Flush();
        if (const std::optional<QString> failed = device_->document.Finish()) {
            failure = QString("the job could not be finished on \"%1\": %2").arg(target_, *failed);
            if (kind_ == PrinterKind::Pdf) {
                RemoveUnfinished(target_);
            }
        } else if (kind_ == PrinterKind::SystemQueue) {
            // A refusal is caught because the device and the job's state must still be reset
            // below.
            try {
                // The job's settings said in full, not left to the queue.
                SubmitQueueJob({target_,
                                device_->output,
                                device_->title,
                                jobCopies_,
                                {},
                                jobPaper_,
                                jobDuplex_});
            } catch (const PlatformError& refused) {
                failure = QString("the queue \"%1\" refused the job: %2")
                              .arg(target_, refused.Description());
            }
        }
        device_.reset();  // a queue's private file goes with it
    }
    // A job that failed is counted as well, with its sheets.
    ++jobsEnded_;
    sheetsPrinted_ += sheetsInJob_;
    jobActive_ = false;
    sheetOpen_ = false;
    sheetsInJob_ = 0;
    if (!failure.isEmpty()) {
        Fail(failure);
    }
}

void Printer::KillDoc() {
    if (!jobActive_) {
        return;
    }
    sheet_.Clear();
    // ClearRecordedPages may have emptied the list during the job, leaving it shorter than the
    // mark; without the min, resize would then add blank pictures.
    recorded_.resize(std::min(recorded_.size(), jobFirstRecorded_));
    DropJob();
}

// Also called by the destructor, so it has to work with no job running. The device is released
// before the PDF is removed, and a queue's private file goes with the device.
void Printer::DropJob() {
    if (device_) {
        device_->document.Abort();
        device_.reset();
        if (kind_ == PrinterKind::Pdf) {
            RemoveUnfinished(target_);
        }
    }
    jobActive_ = false;
    sheetOpen_ = false;
    sheetsInJob_ = 0;
}

}  // namespace KOLVEPreview
