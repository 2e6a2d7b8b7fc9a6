// Print queues as lp sees them: the default queue found as lp finds it, and
// whether a queue takes jobs now.
#pragma once

#include <QString>

namespace KolveReport {

// $PRINTER, else the user's lpoptions default, else the CUPS default
// (LPDEST too, as lp reads it); empty when there is none.
QString DefaultQueue();

// Whether the queue says it takes jobs now.
bool QueueTakesJobs(const QString& queue);

}  // namespace KolveReport
