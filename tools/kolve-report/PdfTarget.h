// Where a PDF goes. A regular file (or one that does not exist yet) is
// written beside itself under a temporary name and renamed into place only
// when the job ended well, so a failed or cancelled job leaves an older file
// as it was; a symbolic link is followed, so the link stays and its target
// gets the PDF. A FIFO, a character device or "-" (standard output) gets the
// PDF written straight through once the job ended well, from a temporary
// file in the temporary folder.
#pragma once

#include <QByteArray>
#include <QString>

#include "TemporaryFiles.h"

namespace KolveReport {

class PdfTarget {
  public:
    explicit PdfTarget(TemporaryFiles& temporaries) : temporaries_(temporaries) {}
    PdfTarget(const PdfTarget&) = delete;
    PdfTarget& operator=(const PdfTarget&) = delete;
    // Removes the temporary file unless it was put in place; a FIFO's
    // reader is told the end.
    ~PdfTarget();

    // Makes the temporary file; an error text when the target cannot be
    // written.
    QString Open(const QByteArray& target);
    // A temporary PDF that goes nowhere by itself (a job for a queue).
    QString OpenScratch();
    bool IsOpen() const { return !writePath_.isEmpty(); }
    // Where the printer writes, spelled for Qt.
    const QString& WritePath() const { return writePath_; }
    // The temporary file itself, as bytes.
    QByteArray TemporaryPath() const;
    // The temporary file holds something.
    bool Written() const;
    // Renames the temporary file onto the target, or writes it through;
    // an error text on failure.
    QString Commit();

  private:
    QString MakeTemporary(const QByteArray& folder, const QByteArray& prefix);
    QString WriteThrough();

    TemporaryFiles& temporaries_;
    int folder_ = -1;  // of the temporary file
    QByteArray folderPath_;
    QByteArray target_;    // as given, for messages
    QByteArray resolved_;  // the links followed
    QByteArray lastPart_;
    QByteArray temporary_;
    QString writePath_;
    bool stream_ = false;  // written through
    bool committed_ = false;
};

}  // namespace KolveReport
