// A finished print job handed to a system print queue, as lp hands one: the
// PDF a PDF printer wrote (all of it or some of its pages) with the job's
// options, and the id the spooler gives the job (lp's request id is
// QUEUE-ID). Any thread may submit. Failures raise PlatformError.
#pragma once

#include <KOLVEPreview/Export.h>

#include <QString>

namespace KOLVEPreview {

// Zero copies, paperSize or duplex, or empty pages, leave that to the queue.
struct QueueJob {
    QString queue;    // the queue's name, as PrinterNames lists it
    QString pdfPath;  // the document, a PDF file
    // The job's name in the queue; empty: the name SetDocumentName gave this
    // thread's jobs ("KOLVE Preview" by default).
    QString title;
    int copies = 0;
    QString pages;      // the pages to print, as lp -P takes them: "1-3,7"
    int paperSize = 0;  // paper::kLetter, paper::kA4, ... (HostSettings.h)
    int duplex = 0;     // 1 one-sided, 2 two-sided on the long edge, 3 on the short edge
};

// Submits the job and returns its id. 482 with the spooler's own reason
// when the queue refuses the job or does not exist, or the spooler cannot be
// reached; 482 as well when the document cannot be read; 380 for an empty
// queue name or a setting out of range. A job the spooler had already made
// when it failed is cancelled, so a failure leaves nothing in the queue.
KOLVE_PREVIEW_EXPORT int SubmitQueueJob(const QueueJob& job);

}  // namespace KOLVEPreview
