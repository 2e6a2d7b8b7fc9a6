// Qt's own queue printing cannot tell a job the spooler refused from one it
// took (its painter ends well either way), so every queue's job is a PDF
// submitted here through the spooler's client library, every step checked.
#include <KOLVEPreview/PlatformError.h>
#include <KOLVEPreview/QueueJob.h>
#include <cups/cups.h>
#include <cups/pwg.h>

#include <QFile>
#include <cmath>
#include <memory>

#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"

namespace KOLVEPreview {

namespace {

constexpr int kConnectTimeoutMs = 30000;

// The job's options in the spooler's terms, freed with the job.
class Options {
  public:
    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { cupsFreeOptions(count_, options_); }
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
// queue understands whatever its own names for its paper.
QByteArray MediaName(const PaperSheet& sheet) {
    // Media sizes are counted in hundredths of a millimetre.
    const auto hundredthsMm = [](double twips) {
        return static_cast<int>(std::lround(twips * 2540.0 / 1440.0));
    };
    const pwg_media_t* media =
        pwgMediaForSize(hundredthsMm(sheet.width), hundredthsMm(sheet.height));
    return media != nullptr && media->pwg != nullptr ? QByteArray(media->pwg) : QByteArray();
}

const char* Sides(int duplex) {
    switch (duplex) {
        case 2:
            return "two-sided-long-edge";
        case 3:
            return "two-sided-short-edge";
        default:
            return "one-sided";
    }
}

[[noreturn]] void Invalid(const QString& what) {
    throw PlatformError(kErrInvalidPropertyValue,
                        QStringLiteral("Invalid property value (%1)").arg(what));
}

[[noreturn]] void Refused(const QString& reason) {
    throw PlatformError(kErrPrinter, reason);
}

// Cancels a job the spooler made before the failure.
[[noreturn]] void Cancelled(http_t* http, const QByteArray& queue, int id, const QString& reason) {
    cupsCancelJob2(http, queue.constData(), id, 0);
    Refused(reason);
}

QString SpoolerReason() {
    const char* reason = cupsLastErrorString();
    return reason != nullptr && *reason != '\0'
               ? QString::fromUtf8(reason)
               : QStringLiteral("the spooler did not take the job");
}

void AddOptions(const QueueJob& job, Options& options) {
    if (job.copies < 0) {
        Invalid(QStringLiteral("Copies %1").arg(job.copies));
    }
    if (job.duplex < 0 || job.duplex > 3) {
        Invalid(QStringLiteral("Duplex %1").arg(job.duplex));
    }
    std::optional<PaperSheet> sheet;
    if (job.paperSize != 0) {
        sheet = PaperSheetOf(job.paperSize);
        if (!sheet) {
            Invalid(QStringLiteral("PaperSize %1").arg(job.paperSize));
        }
    }
    if (job.copies > 0) {
        options.Add("copies", QByteArray::number(job.copies));
    }
    if (!job.pages.isEmpty()) {
        options.Add("page-ranges", job.pages.toUtf8());
    }
    if (job.duplex > 0) {
        options.Add("sides", Sides(job.duplex));
    }
    if (sheet) {
        if (const QByteArray media = MediaName(*sheet); !media.isEmpty()) {
            options.Add("media", media);
        }
    }
}

}  // namespace

int SubmitQueueJob(const QueueJob& job) {
    if (job.queue.isEmpty()) {
        Invalid(QStringLiteral("the queue's name is empty"));
    }
    Options options;
    AddOptions(job, options);
    QFile document(job.pdfPath);
    if (!document.open(QIODevice::ReadOnly)) {
        Refused(QStringLiteral("cannot read the job's file: %1").arg(document.errorString()));
    }
    const QByteArray queue = job.queue.toUtf8();
    // The document is named as the job, not as its file.
    const QByteArray title = (job.title.isEmpty() ? Printers::DocumentName() : job.title).toUtf8();

    const std::unique_ptr<http_t, decltype(&httpClose)> connection(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                     kConnectTimeoutMs, nullptr),
        &httpClose);
    if (!connection) {
        Refused(QStringLiteral("cannot reach the print spooler at %1: %2")
                    .arg(QString::fromLocal8Bit(cupsServer()), SpoolerReason()));
    }
    http_t* const http = connection.get();
    // The job's own requests would take a missing queue for a lost file.
    cups_dest_t* const dest = cupsGetNamedDest(http, queue.constData(), nullptr);
    if (dest == nullptr) {
        Refused(SpoolerReason());
    }
    cupsFreeDests(1, dest);

    const int id =
        cupsCreateJob(http, queue.constData(), title.constData(), options.Count(), options.Get());
    if (id <= 0) {
        Refused(SpoolerReason());
    }
    // From here on a failure must not leave the job behind in the queue.
    if (cupsStartDocument(http, queue.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        Cancelled(http, queue, id, SpoolerReason());
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = document.read(chunk.data(), chunk.size());
        if (n < 0) {
            cupsFinishDocument(http, queue.constData());
            Cancelled(http, queue, id,
                      QStringLiteral("cannot read the job's file: %1").arg(document.errorString()));
        }
        if (n == 0) {
            break;
        }
        if (cupsWriteRequestData(http, chunk.constData(), static_cast<size_t>(n)) !=
            HTTP_STATUS_CONTINUE) {
            // The reason first: ending the request says its own.
            const QString reason = SpoolerReason();
            cupsFinishDocument(http, queue.constData());
            Cancelled(http, queue, id, reason);
        }
    }
    if (cupsFinishDocument(http, queue.constData()) != IPP_STATUS_OK) {
        Cancelled(http, queue, id, SpoolerReason());
    }
    return id;
}

}  // namespace KOLVEPreview
