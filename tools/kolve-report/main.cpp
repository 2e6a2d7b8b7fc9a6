// kolve-report: prints, previews or writes to PDF a report read from a CSV
// file or a report table of an SQLite database.
#include <malloc.h>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "PdfTarget.h"
#include "ReportGrid.h"
#include "ReportOptions.h"
#include "ReportRun.h"
#include "StandardStreams.h"
#include "TemporaryFiles.h"

namespace {

// Qt wants a runtime folder of the user's and says so on standard error
// when there is none (a service, a container, a su shell): give it a private
// one for the run.
class PrivateRuntimeFolder {
  public:
    explicit PrivateRuntimeFolder(KolveReport::TemporaryFiles& temporaries)
        : temporaries_(temporaries) {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            return;
        }
        QByteArray path = QFile::encodeName(QDir::tempPath()) + "/kolve-report-XXXXXX";
        if (::mkdtemp(path.data())) {  // mode 0700, as Qt requires
            path_ = path;
            temporaries_.AddFolder(path_);
            qputenv("XDG_RUNTIME_DIR", path);
        }
    }
    ~PrivateRuntimeFolder() {
        if (!path_.isEmpty()) {
            QDir(QFile::decodeName(path_)).removeRecursively();
            temporaries_.RemoveFolder(path_);
        }
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

  private:
    KolveReport::TemporaryFiles& temporaries_;
    QByteArray path_;
};

// Each printed page allocates and frees a few hundred kilobytes (its content
// stream, the deflate state); with glibc's default thresholds every page
// maps or grows the heap anew and gives it back, which costs a tenth of a
// print in system calls and page faults. Keep freed memory for the next page.
void KeepPageBuffers() {
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

constexpr int kOutOfMemory = 7;  // the grid's number for it

int GridFailed(int number, const QString& description, qsizetype rows) {
    if (number == kOutOfMemory) {
        std::fprintf(stderr, "kolve-report: the report does not fit in memory (%lld rows read)\n",
                     static_cast<long long>(rows));
    } else {
        std::fprintf(stderr, "kolve-report: the grid failed: error %d, %s\n", number,
                     description.toLocal8Bit().constData());
    }
    return KolveReport::kExitFailed;
}

bool HasDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int Run(int argc, char** argv, const KolveTools::StandardStreams& standard) {
    KeepPageBuffers();
    // Before any thread starts: they must all leave the signals to it.
    KolveReport::TemporaryFiles temporaries;
    // A reader that went away is an error to report, not a silent death
    // that leaves temporary files behind.
    std::signal(SIGPIPE, SIG_IGN);
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QByteArray(argv[i]));
    }
    const KolveReport::ParseResult parsed = KolveReport::ParseReportArguments(arguments);
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "kolve-report: %s\nTry kolve-report --help.\n",
                     parsed.error.toLocal8Bit().constData());
        return KolveReport::kExitUsage;
    }
    const KolveReport::ReportOptions& options = parsed.options;
    if (options.help || options.version) {
        // As with --pdf -: a stream closed from the start is refused before
        // anything is written, a write that fails is a failed run.
        if (!standard.output.empty()) {
            std::fprintf(stderr, "kolve-report: cannot write the standard output: %s\n",
                         standard.output.c_str());
            return KolveReport::kExitUsage;
        }
        const QByteArray text = options.help ? KolveReport::UsageText().toLocal8Bit()
                                             : QByteArray("kolve-report " KOLVE_VERSION "\n");
        const std::string why = KolveTools::WriteStandardOutput(
            {text.constData(), static_cast<std::size_t>(text.size())});
        if (!why.empty()) {
            std::fprintf(stderr, "kolve-report: cannot write the standard output: %s\n",
                         why.c_str());
            return KolveReport::kExitFailed;
        }
        return KolveReport::kExitDone;
    }

    // A closed stream has /dev/null in its place now: reading or writing it
    // would lose the report without a word.
    if (options.csvPath == "-" && !standard.input.empty()) {
        std::fprintf(stderr, "kolve-report: cannot read the standard input: %s\n",
                     standard.input.c_str());
        return KolveReport::kExitUsage;
    }
    if (options.pdfPath == "-" && !standard.output.empty()) {
        std::fprintf(stderr, "kolve-report: cannot write the standard output: %s\n",
                     standard.output.c_str());
        return KolveReport::kExitUsage;
    }
    if (const QString problem = KolveReport::OutputOverwritesInput(options); !problem.isEmpty()) {
        std::fprintf(stderr, "kolve-report: %s\n", problem.toLocal8Bit().constData());
        return KolveReport::kExitUsage;
    }
    // The rows go into the grid as they are read; nothing is printed before
    // the whole input was accepted, as its last checks come at its end.
    KOLVEPreview::VSFlexGrid grid;
    KolveReport::GridRows rows(grid);
    // A report too large for memory ends the run with a message, not an
    // uncaught exception: the grid says it as its error 7, other
    // allocations as std::bad_alloc.
    try {
        QStringList notes;
        try {
            notes = KolveReport::ReadInput(options, rows);
        } catch (const KolveReport::InputError& e) {
            std::fprintf(stderr, "kolve-report: %s\n", e.what());
            return KolveReport::kExitUsage;
        }
        rows.Finish();
        for (const QString& note : notes) {
            std::fprintf(stderr, "kolve-report: %s\n", note.toLocal8Bit().constData());
        }
        if (const QString problem = KolveReport::CheckOptionsAgainstInput(options, rows.DataRows());
            !problem.isEmpty()) {
            std::fprintf(stderr, "kolve-report: %s\n", problem.toLocal8Bit().constData());
            return KolveReport::kExitUsage;
        }

        const bool interactive = options.preview || options.dialog;
        if (!HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            if (interactive) {
                std::fprintf(stderr, "kolve-report: --preview and --dialog need a display\n");
                return KolveReport::kExitUsage;
            }
            // Printing needs fonts, not a screen.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        const PrivateRuntimeFolder runtime(temporaries);
        QApplication app(argc, argv);
        return KolveReport::RunReport(options, grid, temporaries);
    } catch (const KOLVEPreview::PlatformError& e) {
        return GridFailed(e.Number(), e.Description(), rows.DataRows());
    } catch (const std::bad_alloc&) {
        return GridFailed(kOutOfMemory, {}, rows.DataRows());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed descriptor 0, 1 or 2 would be the
    // next file's, and what the run reads or writes there would go to it.
    const KolveTools::StandardStreams standard = KolveTools::OpenStandardStreams();
    if (!standard.failure.empty()) {
        std::fprintf(stderr, "kolve-report: %s\n", standard.failure.c_str());
        return KolveReport::kExitFailed;
    }
    // Whatever ends the run (a thread that cannot start, memory, the
    // libraries' own errors) ends it with one line and a failure status.
    try {
        return Run(argc, argv, standard);
    } catch (const KOLVEPreview::PlatformError& e) {
        return GridFailed(e.Number(), e.Description(), 0);
    } catch (...) {
        KolveTools::SayUncaught("kolve-report");
        return KolveReport::kExitFailed;
    }
}
