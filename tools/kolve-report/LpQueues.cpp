#include "LpQueues.h"

#include <cups/cups.h>

#include <memory>
#include <string_view>

namespace KolveReport {

namespace {

struct FreeDest {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

}  // namespace

QString DefaultQueue() {
    const QByteArray printer = qgetenv("PRINTER");
    if (!printer.isEmpty()) {
        return QString::fromLocal8Bit(printer);
    }
    const std::unique_ptr<cups_dest_t, FreeDest> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    return dest ? QString::fromUtf8(dest->name) : QString();
}

bool QueueTakesJobs(const QString& queue) {
    const std::unique_ptr<cups_dest_t, FreeDest> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr));
    if (!dest) {
        return false;
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    return !accepting || std::string_view(accepting) != "false";
}

}  // namespace KolveReport
