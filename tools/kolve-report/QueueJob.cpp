#include "QueueJob.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QPageSize>
#include <QSizeF>
#include <cmath>
#include <memory>
#include <string_view>

#include "PaperChoice.h"

namespace KolveReport {

namespace {

struct FreeDest {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

class JobOptions {
  public:
    JobOptions() = default;
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    void Add(const char* name, const QByteArray& value) {
        count_ = cupsAddOption(name, value.constData(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Get() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// The sheet's self-describing media name ("iso_a4_210x297mm"), which every
// queue reads whatever its own names for its paper.
QByteArray MediaName(int paperCode) {
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        if (PaperCodeOf(size) != paperCode || paperCode == 0) {
            continue;
        }
        const QSizeF mm = size.size(QPageSize::Millimeter);
        const pwg_media_t* media =
            pwgMediaForSize(static_cast<int>(std::lround(mm.width() * 100)),
                            static_cast<int>(std::lround(mm.height() * 100)));
        return media && media->pwg ? QByteArray(media->pwg) : QByteArray();
    }
    return {};
}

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

QueueJobResult SendToQueue(const QString& queue, const QByteArray& pdfPath,
                           const QueueJobOptions& o) {
    JobOptions options;
    if (o.copies > 0) {
        options.Add("copies", QByteArray::number(o.copies));
    }
    if (!o.pages.isEmpty()) {
        options.Add("page-ranges", o.pages.toLatin1());
    }
    if (const QByteArray media = MediaName(o.paperCode); !media.isEmpty()) {
        options.Add("media", media);
    }
    const QByteArray name = queue.toUtf8();
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), pdfPath.constData(),
                                  o.title.toUtf8().constData(), options.Count(), options.Get());
    if (id <= 0) {
        const char* reason = cupsLastErrorString();
        return {0, reason && *reason ? QString::fromUtf8(reason)
                                     : QStringLiteral("the spooler did not take the job")};
    }
    return {id, {}};
}

}  // namespace KolveReport
