// Jobs on print queues as lp sends them: the default queue found as lp
// finds it, the report's PDF sent with the job's options, its request id.
#pragma once

#include <QByteArray>
#include <QString>

namespace KolveReport {

// $PRINTER, else the user's lpoptions default, else the CUPS default
// (LPDEST too, as lp reads it); empty when there is none.
QString DefaultQueue();

// Whether the queue says it takes jobs now.
bool QueueTakesJobs(const QString& queue);

struct QueueJobOptions {
    QString title;
    int copies = 0;  // 0: the queue's own
    QString pages;   // as lp -P; empty: every page
    int paperCode = 0;
};

struct QueueJobResult {
    int id = 0;  // 0 when the queue did not take the job
    QString error;
};

QueueJobResult SendToQueue(const QString& queue, const QByteArray& pdfPath,
                           const QueueJobOptions& options);

}  // namespace KolveReport
