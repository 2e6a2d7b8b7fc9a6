// Which paper a report goes on when --paper does not say: the system's
// paper for a PDF (libpaper: PAPERSIZE, /etc/papersize), a queue's own
// default for a print queue.
#pragma once

#include <QPageSize>
#include <QString>

namespace KolveReport {

// The paper size code (KOLVEPreview::paper) of a sheet; 0 for a sheet the
// report does not print on.
int PaperCodeOf(const QPageSize& size);

// The system's paper: its code, or Letter when none is set; `name` gets the
// system's name for it.
int SystemPaperCode(QString* name = nullptr);

// The default paper of a print queue; 0 when it has none the report knows.
int QueuePaperCode(const QString& queue);

}  // namespace KolveReport
