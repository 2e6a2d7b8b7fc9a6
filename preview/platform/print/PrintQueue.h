// Handing a finished job to a system print queue. Qt's own queue printing
// cannot tell a job the spooler refused from one it took (its painter ends
// well either way), so a queue's job is drawn into a private PDF file and
// submitted here through the spooler's client library, every step checked.
#pragma once

#include <QString>
#include <optional>

namespace KOLVEPreview {

struct QueueJob {
    QString queue;    // the queue's name
    QString title;    // the job's name in the queue
    QString pdfPath;  // the document, a PDF file
    int copies = 1;
    int paperSize = 9;  // a paper code of PaperSizes.h
    int duplex = 1;     // 1 simplex, 2 long edge, 3 short edge
};

// Submits the job; the spooler's reason when it refuses it (queue not
// accepting, queue gone, spooler down), nothing when it was queued.
std::optional<QString> SubmitToQueue(const QueueJob& job);

}  // namespace KOLVEPreview
