#include "ReportRun.h"

#include <KOLVEPreview/HostSettings.h>
#include <KOLVEPreview/IPrinter.h>
#include <KOLVEPreview/MessageBox.h>
#include <KOLVEPreview/VSFlexGrid.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "CsvReader.h"
#include "ReportGrid.h"
#include "SqliteTableReader.h"

namespace KolveReport {

namespace {

using namespace KOLVEPreview;

const QString kPdfPrinterName = QStringLiteral("PDF");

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

// Opens the PDF file for writing once, so that a path that cannot be written
// is one clear message before any printing starts.
bool CanWritePdf(const QString& path) {
    QFile file(path);
    const bool existed = file.exists();
    if (QFileInfo(path).isDir() || !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Say(QStringLiteral("cannot write %1: %2")
                .arg(path, QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                   : file.errorString()));
        return false;
    }
    file.close();
    if (!existed) {
        file.remove();
    }
    return true;
}

// Chooses the printer the options name; false (with a message) when there is
// no such printer or the PDF file cannot be written.
bool ChoosePrinter(const ReportOptions& o) {
    if (!o.printerName.isEmpty()) {
        if (!PrinterNames().contains(o.printerName)) {
            Say(QStringLiteral("no printer named \"%1\"").arg(o.printerName));
            return false;
        }
        SetCurrentPrinter(o.printerName);
        return true;
    }
    if (o.preview && o.pdfPath.isEmpty() && !PrinterNames().isEmpty()) {
        return true;  // the system's default queue
    }
    // A PDF printer: the one asked for, or for a preview on a machine without
    // printers, so that Print and Setup still work.
    const QString path =
        o.pdfPath.isEmpty() ? QDir::current().filePath(QStringLiteral("report.pdf")) : o.pdfPath;
    // The preview's own report.pdf is only written if the user prints.
    if (!o.pdfPath.isEmpty() && !CanWritePdf(path)) {
        return false;
    }
    if (o.preview) {
        Say(PrinterNames().isEmpty() ? QStringLiteral("no printers here; Print writes %1").arg(path)
                                     : QStringLiteral("Print writes %1").arg(path));
    }
    RegisterPdfPrinter(kPdfPrinterName, path);
    SetCurrentPrinter(kPdfPrinterName);
    return true;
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

}  // namespace

ReportTable ReadInput(const ReportOptions& options) {
    if (!options.csvPath.isEmpty()) {
        return ReadCsvFile(options.csvPath);
    }
    return ReadSqliteTable(options.dbPath, options.table);
}

QString CheckOptionsAgainstInput(const ReportOptions& options, const ReportTable& table) {
    const auto rows = static_cast<qsizetype>(table.rows.size());
    if (options.startRow > rows) {
        // The page would show the headings alone.
        return QStringLiteral("--start-row %1 is past the last data row (%2)")
            .arg(options.startRow)
            .arg(rows);
    }
    return {};
}

int RunReport(const ReportOptions& o, const ReportTable& table) {
    FailureCounter failures(o.preview || o.dialog);
    if (!ChoosePrinter(o)) {
        return kExitUsage;
    }
    try {
        SetPrinterPaper(o.a4 ? paper::kA4 : paper::kLetter,
                        o.landscape ? paper::kLandscape : paper::kPortrait);
    } catch (const std::exception& e) {
        Say(QStringLiteral("cannot set up the printer: %1").arg(QString::fromLocal8Bit(e.what())));
        return kExitFailed;
    }

    VSFlexGrid grid;
    FillGrid(grid, table, GridSizing{o.rowHeight, o.colWidth});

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
        printer.SetErrorLogFile(o.errorLog);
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
    if (o.preview) {
        printer.ShowPreview();
    } else {
        // A failed job must not leave an older file looking like its output.
        // Behind the dialog the user may still cancel, so the file stays
        // until a job has replaced it.
        const QFileInfo before(o.pdfPath);
        const QDateTime written = before.exists() ? before.lastModified() : QDateTime();
        if (!o.pdfPath.isEmpty() && !o.dialog) {
            QFile::remove(o.pdfPath);
        }
        printer.PrintReport(o.dialog);
        if (o.dialog && !PrinterSelected()) {
            Say(QStringLiteral("print setup cancelled; nothing printed"));
        } else if (!o.pdfPath.isEmpty() && CurrentPrinterName() == kPdfPrinterName) {
            const QFileInfo after(o.pdfPath);
            if (after.size() == 0 ||
                (o.dialog && written.isValid() && after.lastModified() == written)) {
                Say(QStringLiteral("no PDF was written to %1").arg(o.pdfPath));
                status = kExitFailed;
            }
        }
    }
    ReleaseWindows();
    return failures.Count() > 0 ? kExitFailed : status;
}

}  // namespace KolveReport
