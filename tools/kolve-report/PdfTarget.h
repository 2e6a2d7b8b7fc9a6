// A PDF file written beside its target under a temporary name and renamed
// into place only when the job ended well, so a failed or cancelled job
// leaves an older file as it was.
#pragma once

#include <QByteArray>
#include <QString>

namespace KolveReport {

class PdfTarget {
  public:
    PdfTarget() = default;
    PdfTarget(const PdfTarget&) = delete;
    PdfTarget& operator=(const PdfTarget&) = delete;
    // Removes the temporary file unless it was put in place.
    ~PdfTarget();

    // Makes the temporary file in the target's folder; an error text when
    // the target cannot be written there.
    QString Open(const QByteArray& target);
    bool IsOpen() const { return !writePath_.isEmpty(); }
    // Where the printer writes, spelled for Qt.
    const QString& WritePath() const { return writePath_; }
    // The temporary file holds something.
    bool Written() const;
    // Renames the temporary file onto the target; an error text on failure.
    QString Commit();

  private:
    int folder_ = -1;
    QByteArray target_;
    QByteArray lastPart_;
    QByteArray temporary_;
    QString writePath_;
};

}  // namespace KolveReport
