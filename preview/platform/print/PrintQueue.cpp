/*
 * Sends a PDF file to a CUPS queue and reports a refusal as text. The file is opened and the
 * options are built before any connection is made; then the queue is looked up, a job created, and
 * the document started, written in pieces and finished, all on one connection and in that order.
 * Once the job exists, every failure cancels it before returning.
 */
#include "platform/print/PrintQueue.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QFile>
#include <cmath>
#include <memory>

#include "platform/print/PaperSizes.h"

namespace KOLVEPreview {

namespace {

constexpr int kConnectTimeoutMs = 30000;

// The job's options in the spooler's terms, freed with the job.
class Options {
  public:
    ~Options() { cupsFreeOptions(count_, options_); }
    void Add(const char* name, const QByteArray& value) {
        // The call may move the array, so both the new count and the updated pointer must be kept.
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
QByteArray MediaName(int paperSize) {
    const std::optional<PaperSheet> sheet = PaperSheetOf(paperSize);
    if (!sheet) {
        return {};
    }
    // Media sizes are counted in hundredths of a millimetre.
    const auto hundredthsMm = [](double twips) {
        // Letter's 12240 twips become 21590, that is 215.9 mm.
        return static_cast<int>(std::lround(twips * 2540.0 / 1440.0));
    };
    const pwg_media_t* media =
        pwgMediaForSize(hundredthsMm(sheet->width), hundredthsMm(sheet->height));
    // The entry belongs to the library, so its name is copied out.
    return media != nullptr && media->pwg != nullptr ? QByteArray(media->pwg) : QByteArray();
}

QString SpoolerReason() {
    const char* reason = cupsLastErrorString();
    return reason != nullptr && *reason != '\0'
               ? QString::fromUtf8(reason)
               : QStringLiteral("the spooler did not take the job");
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

}  // namespace

std::optional<QString> SubmitToQueue(const QueueJob& job) {
    QFile document(job.pdfPath);
    if (!document.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read the job's file: %1").arg(document.errorString());
    }
    Options options;
    options.Add("copies", QByteArray::number(job.copies));
    options.Add("sides", Sides(job.duplex));
    const QByteArray media = MediaName(job.paperSize);
    // Without a known sheet the option is left out, and the choice of paper falls to the queue.
    if (!media.isEmpty()) {
        options.Add("media", media);
    }
    const QByteArray queue = job.queue.toUtf8();
    const QByteArray title = job.title.toUtf8();

    // The smart pointer closes the connection on every return below.
    const std::unique_ptr<http_t, decltype(&httpClose)> connection(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                     kConnectTimeoutMs, nullptr),
        &httpClose);
    if (!connection) {
        return QStringLiteral("cannot reach the print spooler at %1: %2")
            .arg(QString::fromLocal8Bit(cupsServer()), SpoolerReason());
    }
    http_t* const http = connection.get();
    // The job's own requests would take a missing queue for a lost file.
    cups_dest_t* const dest = cupsGetNamedDest(http, queue.constData(), nullptr);
    if (dest == nullptr) {
        return SpoolerReason();
    }
    // Only the queue's existence mattered, so the record is freed at once.
    cupsFreeDests(1, dest);

    const int id =
        cupsCreateJob(http, queue.constData(), title.constData(), options.Count(), options.Get());
    if (id <= 0) {
        return SpoolerReason();
    }
    // From here on a failure must not leave the empty job behind in the queue.
    const auto refused = [&]() -> std::optional<QString> {
        // The reason is read first, because the cancel request is a CUPS call too and would
        // replace the last error.
        const QString reason = SpoolerReason();
        cupsCancelJob2(http, queue.constData(), id, 0);
        return reason;
    };
    // The final 1 marks this as the job's last document, so the spooler need not wait for more.
    if (cupsStartDocument(http, queue.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        return refused();
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = document.read(chunk.data(), chunk.size());
        if (n < 0) {
            // The open document request has to be ended before the same connection can carry the
            // cancel. The message comes from the file, since the spooler did not fail here.
            cupsFinishDocument(http, queue.constData());
            cupsCancelJob2(http, queue.constData(), id, 0);
            return QStringLiteral("cannot read the job's file: %1").arg(document.errorString());
        }
        if (n == 0) {
            break;
        }
        // Only the n bytes just read are sent; the rest of the chunk may be uninitialized or left
        // from an earlier turn.
        if (cupsWriteRequestData(http, chunk.constData(), static_cast<size_t>(n)) !=
            HTTP_STATUS_CONTINUE) {
            return refused();
        }
    }
    // Finishing fetches the spooler's answer to the whole document, so a refusal can still arrive
    // after every write went well.
    if (cupsFinishDocument(http, queue.constData()) != IPP_STATUS_OK) {
        return refused();
    }
    // Nothing returned means the job was queued, not that it has been printed.
    return std::nullopt;
}

}  // namespace KOLVEPreview
