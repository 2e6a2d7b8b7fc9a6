#include "ReportRun.h"

#include <KOLVEPreview/HostSettings.h>
#include <KOLVEPreview/IPrinter.h>
#include <KOLVEPreview/MessageBox.h>
#include <KOLVEPreview/PlatformError.h>
#include <KOLVEPreview/QueueJob.h>
#include <KOLVEPreview/VSFlexGrid.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CsvReader.h"
#include "FileNames.h"
#include "LpQueues.h"
#include "PaperChoice.h"
#include "PdfTarget.h"
#include "PostgresTableReader.h"
#include "ReportGrid.h"
#include "SqliteTableReader.h"

namespace KolveReport {

namespace {

using namespace KOLVEPreview;

const QString kPdfPrinterName = QStringLiteral("PDF");

QByteArray PreviewPdfPath() {
    return QFile::encodeName(QDir::current().filePath(QStringLiteral("report.pdf")));
}

void Say(const QString& text) {
    std::fprintf(stderr, "kolve-report: %s\n", text.toLocal8Bit().constData());
}

// Reports of the print side go to standard error as well as to the user; a
// run that needed one has failed.
class FailureCounter {
  public:
    explicit FailureCounter(bool interactive)
        : scoped_([this, interactive](const MessageBoxRequest& request) {
              ++count_;
              Say(QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral(": ")));
              if (!interactive) {
                  return msgbox::kOk;
              }
              // The modal box as well, with this handler out of the way.
              MessageBoxHandler self = SetMessageBoxHandler({});
              const int answer =
                  MsgBox(request.text, request.buttons | request.icon, request.title);
              SetMessageBoxHandler(std::move(self));
              return answer;
          }) {}
    int Count() const { return count_; }

  private:
    int count_ = 0;
    ScopedMessageBoxHandler scoped_;
};

// Chooses the printer; false (with a message) when there is no such queue
// or the PDF file cannot be written. A PDF printer writes through `pdf`; a
// job sent to `queue` by the tool itself (`direct`) is printed to a
// temporary PDF first.
bool ChoosePrinter(const ReportOptions& o, const QString& queue, bool direct, PdfTarget& pdf) {
    if (!queue.isEmpty()) {
        if (!PrinterNames().contains(queue)) {
            Say(QStringLiteral("no printer named \"%1\"").arg(Clipped(queue)));
            return false;
        }
        if (!direct) {
            SetCurrentPrinter(queue);
            return true;
        }
        if (const QString problem = pdf.OpenScratch(); !problem.isEmpty()) {
            Say(problem);
            return false;
        }
        RegisterPdfPrinter(kPdfPrinterName, pdf.WritePath());
        SetCurrentPrinter(kPdfPrinterName);
        return true;
    }
    if (o.preview && o.pdfPath.isEmpty() && !PrinterNames().isEmpty()) {
        return true;  // the system's default queue
    }
    // A PDF printer: the one asked for, or for a preview on a machine without
    // printers, so that Print and Setup still work.
    const QByteArray path = o.pdfPath.isEmpty() ? PreviewPdfPath() : o.pdfPath;
    QString writePath = QFile::decodeName(path);
    if (const QString problem = pdf.Open(path); !problem.isEmpty()) {
        if (!o.pdfPath.isEmpty()) {
            Say(problem);
            return false;
        }
        // The preview's own file matters only if the user prints; Print
        // then says what is wrong.
    } else {
        writePath = pdf.WritePath();
    }
    if (o.preview) {
        const QString shown = Shown(path);
        Say(PrinterNames().isEmpty()
                ? QStringLiteral("no printers here; Print writes %1").arg(shown)
                : QStringLiteral("Print writes %1").arg(shown));
    }
    RegisterPdfPrinter(kPdfPrinterName, writePath);
    SetCurrentPrinter(kPdfPrinterName);
    return true;
}

// The paper when --paper does not say: a queue's own, the system's for a
// PDF; 0 leaves it to the library's queue.
int DefaultPaper(const QString& queue, bool direct) {
    if (direct) {
        if (const int code = QueuePaperCode(queue)) {
            return code;
        }
    } else if (CurrentPrinterName() != kPdfPrinterName) {
        return 0;
    }
    QString name;
    if (const int code = SystemPaperCode(&name)) {
        return code;
    }
    Say(QStringLiteral("the system's paper \"%1\" is not one the report prints on; Letter is used")
            .arg(Clipped(name)));
    return paper::kLetter;
}

void SetTitle(IPrinter& printer, int line, const TitleOptions& t) {
    if (t.text.isEmpty() && t.font.isEmpty() && t.size == 0 && t.align == 0) {
        return;
    }
    // 0 and empty values leave the component's own settings.
    const auto align = static_cast<TitleAlignment>(t.align);
    const auto size = static_cast<qint16>(t.size);
    switch (line) {
        case 0:
            printer.Title1(t.text, align, t.font, size);
            break;
        case 1:
            printer.Title2(t.text, align, t.font, size);
            break;
        case 2:
            printer.Title3(t.text, align, t.font, size);
            break;
        default:
            printer.Title4(t.text, align, t.font, size);
            break;
    }
}

// The job's name and the PDF's title: the report's first title, else the
// input's name.
QString JobName(const ReportOptions& o) {
    if (!o.titles[0].text.isEmpty()) {
        return o.titles[0].text;
    }
    if (o.csvPath == "-") {
        return QStringLiteral("standard input");
    }
    if (!o.csvPath.isEmpty()) {
        return QFile::decodeName(LastPartOf(o.csvPath));
    }
    return IsServerAddress(o.dbPath) ? o.table : QFile::decodeName(LastPartOf(o.dbPath));
}

}  // namespace

QStringList ReadInput(const ReportOptions& options, RowSink& sink) {
    if (!options.csvPath.isEmpty()) {
        return ReadCsvFile(options.csvPath, sink, CsvDialect{options.delimiter});
    }
    if (IsServerAddress(options.dbPath)) {
        return ReadPostgresTable(options.dbPath, options.table, sink);
    }
    return ReadSqliteTable(options.dbPath, options.table, sink);
}

QString CheckOptionsAgainstInput(const ReportOptions& options, qsizetype rows) {
    if (options.startRow > rows) {
        // The page would show the headings alone.
        return QStringLiteral("--start-row %1 is past the last data row (%2)")
            .arg(options.startRow)
            .arg(rows);
    }
    return {};
}

QString OutputOverwritesInput(const ReportOptions& o) {
    QList<QByteArray> outputs = {o.pdfPath, o.errorLog};
    if (o.preview && o.pdfPath.isEmpty()) {
        outputs.append(PreviewPdfPath());
    }
    for (const QByteArray& output : outputs) {
        if (output.isEmpty() || output == "-") {
            continue;
        }
        const bool overwrites = o.csvPath == "-"       ? false
                                : !o.csvPath.isEmpty() ? WouldOverwrite(output, o.csvPath, false)
                                                       : !IsServerAddress(o.dbPath) &&
                                                             WouldOverwrite(output, o.dbPath, true);
        if (overwrites) {
            return QStringLiteral("%1 would write over the input %2")
                .arg(Shown(output), Shown(o.csvPath.isEmpty() ? o.dbPath : o.csvPath));
        }
    }
    return {};
}

int RunReport(const ReportOptions& o, VSFlexGrid& grid, TemporaryFiles& temporaries) {
    FailureCounter failures(o.preview || o.dialog);
    PdfTarget pdf(temporaries);
    FolderPins pins;
    // Named nowhere: the user's default queue, as lp finds it.
    QString queue = o.printerName;
    if (queue.isEmpty() && o.pdfPath.isEmpty() && !o.preview) {
        queue = DefaultQueue();
        if (queue.isEmpty()) {
            Say(
                QStringLiteral("no printer to print on (no PRINTER, no lpoptions default, no "
                               "CUPS default): give --pdf FILE, --printer NAME or --preview"));
            return kExitUsage;
        }
    }
    // The tool sends the job itself, so that it can say the request id. A
    // queue that refuses jobs is left to the print side, which reports and
    // logs the refusal as every host sees it.
    const bool direct = !queue.isEmpty() && !o.dialog && !o.preview && QueueTakesJobs(queue);
    if (!ChoosePrinter(o, queue, direct, pdf)) {
        return kExitUsage;
    }
    int paperCode = 0;
    try {
        paperCode =
            o.paperGiven ? (o.a4 ? paper::kA4 : paper::kLetter) : DefaultPaper(queue, direct);
        SetPrinterPaper(paperCode, o.landscape ? paper::kLandscape : paper::kPortrait);
        SetDocumentName(JobName(o));
    } catch (const std::exception& e) {
        Say(QStringLiteral("cannot set up the printer: %1").arg(QString::fromLocal8Bit(e.what())));
        return kExitFailed;
    }
    const GridSizing sizing = CappedTo(GridSizing{o.rowHeight, o.colWidth}, PrinterDrawingWidth());
    if (o.colWidth > sizing.maxColWidth) {
        Say(QStringLiteral("--col-width %1 is wider than a page holds; columns capped at %2 "
                           "twips")
                .arg(o.colWidth)
                .arg(sizing.maxColWidth));
    }
    SizeGrid(grid, sizing);

    IPrinter printer;
    printer.SetSourceGrid(&grid);
    for (int i = 0; i < 4; ++i) {
        SetTitle(printer, i, o.titles[static_cast<size_t>(i)]);
    }
    if (!o.date.isEmpty()) {
        printer.CurrDate(o.date,
                         o.dateFont.isEmpty() ? QStringLiteral("Times New Roman") : o.dateFont,
                         static_cast<qint16>(o.dateSize > 0 ? o.dateSize : 10));
    }
    printer.SetTitleSeprator(o.separator);
    if (o.startRow > 0) {
        printer.SetStartRow(Variant(static_cast<qint32>(o.startRow)));
    }
    if (!o.errorLog.isEmpty()) {
        const QString log = QtSpelling(o.errorLog, pins, true);
        if (log.isEmpty()) {
            Say(QStringLiteral("cannot write %1: %2")
                    .arg(Shown(o.errorLog), QString::fromLocal8Bit(std::strerror(errno))));
            return kExitUsage;
        }
        printer.SetErrorLogFile(log);
    } else {
        // The failure's message already says it on standard error; without
        // a log its log line would follow it there in the log's own form.
        printer.SetErrorLogFile(QStringLiteral("/dev/null"));
    }

    if (o.pageNumber) {
        // The preview sets its own corner when it loads; load it first, then
        // put ours, and have it lay the report out again when it shows.
        try {
            SetPageNumberPosition(*o.pageNumber);
        } catch (const std::exception& e) {
            Say(QString::fromLocal8Bit(e.what()));
            ReleaseWindows();
            return kExitFailed;
        }
    }

    int status = kExitDone;
    const bool onPdf = pdf.IsOpen() && CurrentPrinterName() == kPdfPrinterName;
    if (o.preview) {
        printer.ShowPreview();
    } else {
        SetSilentPrint(o.quiet);
        printer.PrintReport(o.dialog);
        if (o.dialog && !PrinterSelected()) {
            Say(QStringLiteral("print setup cancelled; nothing printed"));
        } else if (onPdf && CurrentPrinterName() == kPdfPrinterName && !pdf.Written()) {
            Say(direct ? QStringLiteral("no PDF was made for the job")
                       : QStringLiteral("no PDF was written to %1").arg(Shown(o.pdfPath)));
            status = kExitFailed;
        }
    }
    // Only a job that ended well replaces an older file or goes to a queue.
    if (failures.Count() == 0 && status == kExitDone && pdf.Written()) {
        if (direct) {
            try {
                const int id = SubmitQueueJob({queue, QFile::decodeName(pdf.TemporaryPath()),
                                               JobName(o), o.copies, o.pages, paperCode});
                // A script takes the id from here to follow or cancel the
                // job: losing it (a full disk, a closed pipe) is a failure.
                errno = 0;
                const bool written = std::printf("request id is %s-%d (1 file(s))\n",
                                                 queue.toLocal8Bit().constData(), id) >= 0 &&
                                     std::fflush(stdout) == 0;
                if (!written) {
                    const int error = errno;
                    Say(QStringLiteral("the job was sent as %1-%2, but the standard output "
                                       "cannot be written: %3")
                            .arg(queue)
                            .arg(id)
                            .arg(QString::fromLocal8Bit(std::strerror(error))));
                    status = kExitFailed;
                }
            } catch (const PlatformError& e) {
                Say(QStringLiteral("the queue %1 did not take the job: %2")
                        .arg(queue, e.Description()));
                status = kExitFailed;
            }
        } else if (const QString problem = pdf.Commit(); !problem.isEmpty()) {
            Say(problem);
            status = kExitFailed;
        }
    }
    ReleaseWindows();
    return failures.Count() > 0 ? kExitFailed : status;
}

}  // namespace KolveReport
