/*
 * Finds a print queue through CUPS and sends it a finished PDF as a job. SendToQueue collects the
 * job's options, creates the job, then streams the file into it as its single document. The CUPS
 * calls must come in the order create, start, write, finish, and a failure after the job exists
 * cancels it before the error is returned. Destinations and option lists are owned by small
 * wrappers, so each early return frees them.
 */
#include "QueueJob.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QFile>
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

// Owns a CUPS option array. Copying is ruled out because two owners would free the same array.
class JobOptions {
  public:
    JobOptions() = default;
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    void Add(const char* name, const QByteArray& value) {
        // Adding may move the array and change its length, so both the pointer and the count are
        // taken anew each time.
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
        // Without the test for 0, a sheet the report does not know would match the first page size
        // that has no code either.
        if (PaperCodeOf(size) != paperCode || paperCode == 0) {
            continue;
        }
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // CUPS measures in hundredths of a millimetre: A4, 210 by 297 mm, is looked up as 21000 by
        // 29700. Rounding keeps a fraction just below a whole number from losing a unit.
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
    // A queue that does not state the option counts as taking jobs; only a plain "false" refuses.
    return !accepting || std::string_view(accepting) != "false";
}

QueueJobResult SendToQueue(const QString& queue, const QByteArray& pdfPath,
                           const QueueJobOptions& o) {
    JobOptions options;
    // Options left at 0 or empty are not sent at all, so the queue's own defaults apply to them.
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
    // The document is named as the job, not as the temporary file.
    const QByteArray title = o.title.toUtf8();
    auto refused = [] {
        const char* reason = cupsLastErrorString();
        return QueueJobResult{0, reason && *reason
                                     ? QString::fromUtf8(reason)
                                     : QStringLiteral("the spooler did not take the job")};
    };
    // The file is opened before the job is created, so an unreadable file leaves nothing in the
    // queue to cancel.
    QFile document(QFile::decodeName(pdfPath));
    if (!document.open(QIODevice::ReadOnly)) {
        return {0, QStringLiteral("cannot read the job's file: %1").arg(document.errorString())};
    }
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(),
                                 options.Count(), options.Get());
    if (id <= 0) {
        return refused();
    }
    // A job that fails from here on must not stay in the queue, empty.
    auto cancelled = [&](QueueJobResult result) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return result;
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, title.constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
        // The argument is worked out first, so the reason is read before the cancel request can
        // replace CUPS's last error.
        return cancelled(refused());
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = document.read(chunk.data(), chunk.size());
        if (n < 0) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
            return cancelled(
                {0, QStringLiteral("cannot read the job's file: %1").arg(document.errorString())});
        }
        if (n == 0) {
            break;
        }
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), static_cast<size_t>(n)) !=
            HTTP_STATUS_CONTINUE) {
            // The reason is kept before the document is finished, since that call sets the last
            // error anew.
            const QueueJobResult why = refused();
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
            return cancelled(why);
        }
    }
    // The spooler's verdict on the document comes only here, so a job whose data was all accepted
    // can still fail.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
        return cancelled(refused());
    }
    return {id, {}};
}

}  // namespace KolveReport
