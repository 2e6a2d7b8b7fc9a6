// Jobs on system print queues, against a private CUPS scheduler
// (tools/cups-test-server): the queue's own paper, the job's title, jobs
// the system refuses, and finished PDFs submitted by a host. The scheduler is chosen before
// anything in the process lists the queues, so these tests have a binary of their own.
#include <KOLVEPreview/QueueJob.h>
#include <KOLVEPreview/kolve_preview.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <utility>

#include "PlatformTestSupport.h"
#include "platform/print/PaperSizes.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;
using platformtest::ErrorNumber;
using platformtest::ReadPdfInfo;
using platformtest::ReadPdfWords;
using platformtest::Run;

namespace {

QString Script() {
    return QStringLiteral(KOLVE_CUPS_TEST_SERVER);
}

// The scheduler for the whole binary; its environment goes to this process
// and to the programs it starts.
class CupsServer : public ::testing::Environment {
  public:
    // Rests on the environment variable alone. Stop does not clear it, so this stays true while a
    // test has the scheduler down.
    static bool Running() { return !qEnvironmentVariableIsEmpty("KOLVE_CUPS_DIR"); }
    static QString OutFile(const QString& queue) {
        return qEnvironmentVariable("KOLVE_CUPS_DIR") + "/out/" + queue + ".out";
    }
    // Returns false when the script fails or takes over 30 seconds. SetUp ignores the result: the
    // variable then stays unset and each test skips itself. Static, as is Stop, so that a test can
    // take the scheduler down and bring it back.
    static bool Start() {
        QProcess p;
        p.start(Script(), {"start", folder_.path()});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            std::fprintf(stderr, "cups-test-server: %s\n", p.readAllStandardError().constData());
            return false;
        }
        // A child cannot change its parent's environment, so the script prints its settings and
        // they are set here. A line such as export NAME='value' yields NAME and value; the
        // multiline option lets ^ and $ match at every line of the output.
        static const QRegularExpression line(R"(^export (\w+)='(.*)'$)",
                                             QRegularExpression::MultilineOption);
        auto it = line.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
        while (it.hasNext()) {
            const auto m = it.next();
            qputenv(m.captured(1).toUtf8().constData(), m.captured(2).toUtf8());
        }
        return Running();
    }
    static void Stop() {
        QProcess p;
        p.start(Script(), {"stop", folder_.path()});
        p.waitForFinished(30000);
    }

    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

  private:
    // Shared by Start and Stop, so a restart uses the same folder.
    static inline QTemporaryDir folder_{QDir::tempPath() + "/kolve-cups-XXXXXX"};
};

// Registered while statics are initialised, before any test runs. GoogleTest owns the object and
// deletes it; the pointer itself is not needed.
[[maybe_unused]] const auto* const kServer = ::testing::AddGlobalTestEnvironment(new CupsServer);

// The file a queue's job landed in, once the scheduler has written all of it.
bool WaitForJob(const QString& out) {
    // The scheduler works on after the job is handed over, so this polls every 100 ms for up to 20
    // seconds. It wants both the title file and a PDF with at least one page. Files left by an
    // earlier job on the same queue would satisfy it at once.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (QFile::exists(out + ".title") && ReadPdfInfo(out).pages > 0) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

QString FirstLine(const QString& path) {
    // A file that cannot be opened gives an empty string, so the caller's comparison fails instead
    // of the read.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

QString PdfTitle(const QString& pdf) {
    // The dot stops at the line's end, so just the title is captured from pdfinfo's listing. No
    // match gives an empty string.
    const auto m = QRegularExpression(R"(Title:\s+(.*))").match(Run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

class QueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!CupsServer::Running()) {
            GTEST_SKIP() << "no CUPS scheduler here";
        }
        // The job's private file goes to a folder of the test's own.
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", spool.path().toUtf8());
        // The document name is shared by the whole process; clearing it here and in TearDown keeps
        // one test's title out of the next.
        Printers::SetDocumentName({});
    }
    void TearDown() override {
        qputenv("TMPDIR", previousTmp_);
        Printers::SetDocumentName({});
    }

    static Printer& Queue(const QString& name) {
        const int index = Printers::IndexOf(name);
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns a reference.
        EXPECT_GE(index, 0) << name.toStdString();
        return Printers::Item(index);
    }
    static void PrintOnePage(Printer& printer, const QString& text) {
        printer.SetCurrentX(0);
        printer.SetCurrentY(0);
        printer.Print(text);
    }
    // Tells whether a job's private file was removed, since SetUp points TMPDIR at this folder.
    bool SpoolFolderIsEmpty() const { return QDir(spool.path()).isEmpty(); }

    QTemporaryDir spool;

  private:
    QByteArray previousTmp_;
};

}  // namespace

TEST_F(QueueTest, QueuesKeepTheirOwnDefaultPaper) {
    // The two queues differ, so one default shared by all printers could not pass both checks.
    EXPECT_EQ(Queue("kolve-a4").PaperSize(), kPaperA4);
    EXPECT_EQ(Queue("kolve-letter").PaperSize(), kPaperLetter);
}

TEST_F(QueueTest, AJobLandsInTheQueueWithItsTitleAndPaper) {
    Printer& printer = Queue("kolve-a4");
    Printers::SetDocumentName(QStringLiteral("Visits by site"));
    PrintOnePage(printer, QStringLiteral("First"));
    printer.NewPage();
    PrintOnePage(printer, QStringLiteral("Second"));
    printer.EndDoc();
    // Checked before waiting for the job: the private file must be gone once EndDoc returns,
    // however far the scheduler has got.
    EXPECT_TRUE(SpoolFolderIsEmpty());

    const QString out = CupsServer::OutFile("kolve-a4");
    ASSERT_TRUE(WaitForJob(out));
    EXPECT_EQ(FirstLine(out + ".title"), QStringLiteral("Visits by site"));
    EXPECT_EQ(PdfTitle(out), QStringLiteral("Visits by site"));
    // The test sets no paper, so this is the queue's own default sent along with the job.
    EXPECT_TRUE(FirstLine(out + ".options").contains(QStringLiteral("media=iso_a4_210x297mm")));
    const auto info = ReadPdfInfo(out);
    EXPECT_EQ(info.pages, 2);
    // A4 in points: 210 / 25.4 * 72 = 595.3 wide and 297 / 25.4 * 72 = 841.9 high.
    EXPECT_NEAR(info.widthPt, 595.3, 1);
    EXPECT_NEAR(info.heightPt, 841.9, 1);
    const auto words = ReadPdfWords(out);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1].text, QStringLiteral("Second"));
}

// The drawing goes well; the spooler's refusal is EndDoc's failure, with the
// spooler's own reason, and nothing is left behind.
TEST_F(QueueTest, AJobTheSystemRefusesFailsAtEndDocWithItsReason) {
    struct Case {
        const char* name;
        const char* queue;
        std::function<void()> before;  // after the queues were listed
        const char* reason;
    };
    // The child inherits the variables Start has set, so the command goes to the private
    // scheduler.
    const auto lpadmin = [](const QStringList& args) {
        QProcess p;
        p.start("lpadmin", args);
        p.waitForFinished(30000);
    };
    // The order matters: removing a queue needs a running scheduler, so the case that stops it
    // comes last.
    const Case cases[] = {
        {"not accepting", "kolve-closed", {}, "not accepting jobs"},
        {"queue gone", "kolve-letter",
         [&] {
             lpadmin({"-x", "kolve-letter"});
         },
         "does not exist"},
        {"spooler down", "kolve-a4", [] { CupsServer::Stop(); }, "cannot reach the print spooler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up before `before` runs, so the printer is already in hand when its queue or the
        // spooler goes away.
        Printer& printer = Queue(c.queue);
        if (c.before) {
            c.before();
        }
        PrintOnePage(printer, QStringLiteral("Refused"));
        try {
            printer.EndDoc();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "EndDoc succeeded";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.Number(), kErrPrinter);
            EXPECT_TRUE(e.Description().contains(QStringLiteral("refused the job")))
                << e.Description().toStdString();
            EXPECT_TRUE(e.Description().contains(QLatin1String(c.reason)))
                << e.Description().toStdString();
        }
        // A refused job is over: the printer must not be left in the middle of it.
        EXPECT_FALSE(printer.JobActive());
        EXPECT_TRUE(SpoolFolderIsEmpty());
        EXPECT_FALSE(QFile::exists(CupsServer::OutFile(c.queue)));
    }
    // The next test's scheduler, whole again.
    CupsServer::Start();
}

// kolve-report on a queue: the queue's paper without --paper, the report's
// first title (else the input's name) as the job's title, and a refused job
// logged once and exit 1 with the spooler's reason.
TEST_F(QueueTest, KolveReportPrintsOnAQueueAndFailsWhenItIsRefused) {
    QTemporaryDir dir;
    const QString csv = dir.filePath("visits.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Site,Visits\n");
    // Enough rows to run past one page, as checked at the end. Both %1 take the same number: 7
    // gives "site7,7".
    for (int i = 1; i <= 120; ++i) {
        f.write(QStringLiteral("site%1,%1\n").arg(i).toUtf8());
    }
    f.close();
    const QString log = dir.filePath("errors.log");

    struct Case {
        const char* queue;
        QStringList extra;
        int exitCode;
        // Null also marks the refused case, which the loop below checks by another path.
        const char* title;  // of the job; none when refused
    };
    const Case cases[] = {
        {"kolve-a4", {"--title1", "Visits by site"}, 0, "Visits by site"},
        {"kolve-letter", {}, 0, "visits.csv"},
        {"kolve-closed", {"--error-log", log}, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        QProcess p;
        // A process of its own, which inherits TMPDIR and the scheduler's variables from this one.
        p.start(QStringLiteral(KOLVE_REPORT_BIN),
                QStringList{"--csv", csv, "--printer", c.queue} + c.extra);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        const QString out = CupsServer::OutFile(c.queue);
        if (c.title == nullptr) {
            EXPECT_TRUE(err.contains(QStringLiteral("not accepting jobs"))) << err.toStdString();
            QFile logFile(log);
            ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
            const QStringList lines =
                QString::fromLocal8Bit(logFile.readAll()).split("\r\n", Qt::SkipEmptyParts);
            // Records end in "\r\n", so one line left after the split means the failure was logged
            // once.
            ASSERT_EQ(lines.size(), 1);
            // Fields are separated by tabs and counted from 0, so this is the second one and the
            // next check reads the third.
            EXPECT_EQ(lines[0].section('\t', 1, 1),
                      QStringLiteral("PrinterComponent.9007.PrintAllPages"));
            EXPECT_EQ(lines[0].section('\t', 2, 2), QStringLiteral("482"));
            EXPECT_FALSE(QFile::exists(out));
            // Nothing will land for a refused job; going on would wait out WaitForJob's whole
            // limit and fail.
            continue;
        }
        ASSERT_TRUE(WaitForJob(out));
        EXPECT_EQ(FirstLine(out + ".title"), QLatin1String(c.title));
        EXPECT_EQ(PdfTitle(out), QLatin1String(c.title));
        const bool a4 = QLatin1String(c.queue) == QLatin1String("kolve-a4");
        // Letter is 8.5 inches wide, 8.5 * 72 = 612 points, against 595.3 for A4.
        EXPECT_NEAR(ReadPdfInfo(out).widthPt, a4 ? 595.3 : 612, 1);
        EXPECT_GT(ReadPdfInfo(out).pages, 1);
    }
}

// A finished PDF handed to a queue by a host, through C++ and through C: the
// id the spooler lists the job under, the options as sent, and the spooler's
// reason when the queue does not exist or takes no jobs.
TEST_F(QueueTest, ASubmittedJobGetsTheSpoolersIdOrItsReason) {
    const platformtest::TempFolder folder;
    const QString pdf = folder.File(QStringLiteral("report.pdf"));
    Printer& printer = Printers::RegisterPdfPrinter(QStringLiteral("PDF"), pdf);
    PrintOnePage(printer, QStringLiteral("First"));
    printer.NewPage();
    PrintOnePage(printer, QStringLiteral("Second"));
    printer.EndDoc();
    // The PDF printer was needed just to make the two-page file that both hosts submit.
    Printers::Unregister(QStringLiteral("PDF"));

    // One shape for both interfaces, so the same checks serve the exception of C++ and the return
    // code of C.
    struct Submitted {
        int error = 0;
        int id = 0;
        QString reason;
    };
    using Submit = std::function<Submitted(const char* queue)>;
    const std::pair<const char*, Submit> hosts[] = {
        {"C++",
         [&](const char* queue) {
             Submitted s;
             try {
                 // The same values as the C job below, in order: queue, file, title, copies,
                 // pages, paper, duplex. When the call throws, `id` keeps its 0.
                 s.id = SubmitQueueJob({QString::fromUtf8(queue), pdf,
                                        QStringLiteral("Visits by site"), 2, QStringLiteral("2"),
                                        kPaperA4, 2});
             } catch (const PlatformError& e) {
                 s.error = e.Number();
                 s.reason = e.Description();
             }
             return s;
         }},
        {"C",
         [&](const char* queue) {
             // Kept in a variable because the job holds a bare pointer into it, which must stay
             // valid through the call.
             const QByteArray path = pdf.toUtf8();
             // The braces zero every field that is not set below.
             kolve_queue_job job{};
             job.queue = queue;
             job.pdfPath = path.constData();
             job.title = "Visits by site";
             job.copies = 2;
             job.pages = "2";
             job.paperSize = kPaperA4;
             job.duplex = 2;
             Submitted s;
             // Starts at -1 so that the 0 expected after a refusal must have been written by the
             // call. Likewise `reason` starts unset, so a successful call has to leave an empty
             // string in it.
             int32_t id = -1;
             char reason[200];
             s.error = KOLVEPreview_SubmitQueueJob(&job, &id, reason, sizeof reason);
             s.id = id;
             s.reason = QString::fromUtf8(reason);
             return s;
         }},
    };
    const QString out = CupsServer::OutFile(QStringLiteral("kolve-letter"));
    QList<int> ids;
    for (const auto& [host, submit] : hosts) {
        SCOPED_TRACE(host);
        // The C++ host's job leaves its files on the same queue; without this, WaitForJob would
        // accept them for the C host's job.
        for (const QString& file : {out, out + ".title", out + ".options"}) {
            QFile::remove(file);
        }
        const Submitted job = submit("kolve-letter");
        ASSERT_EQ(job.error, 0) << job.reason.toStdString();
        EXPECT_EQ(job.reason, QString());
        ASSERT_GT(job.id, 0);
        ids.append(job.id);
        // "-W all" lists finished jobs too, as this one may be done already. The space after the
        // number in the pattern keeps job 1 from matching job 12.
        const QString jobs =
            platformtest::Run(QStringLiteral("lpstat"), {"-W", "all", "-o", "kolve-letter"});
        EXPECT_TRUE(jobs.contains(QStringLiteral("kolve-letter-%1 ").arg(job.id)))
            << jobs.toStdString();

        ASSERT_TRUE(WaitForJob(out));
        EXPECT_EQ(FirstLine(out + ".title"), QStringLiteral("Visits by site"));
        // Both pages arrive although page 2 alone was asked for: the range travels as an option,
        // checked below, and the file is not cut.
        EXPECT_EQ(ReadPdfInfo(out).pages, 2);
        const QString options = FirstLine(out + ".options");
        // (The copies reach the backend as an argument of their own.)
        for (const char* option :
             {"page-ranges=2", "sides=two-sided-long-edge", "media=iso_a4_210x297mm"}) {
            EXPECT_TRUE(options.contains(QLatin1String(option)))
                << option << " in " << options.toStdString();
        }

        const std::pair<const char*, const char*> refusals[] = {
            {"kolve-nowhere", "does not exist"},
            {"kolve-closed", "not accepting jobs"},
        };
        // Each host must give the same error number, id 0 and the spooler's reason, whether by
        // exception or by return code.
        for (const auto& [queue, reason] : refusals) {
            const Submitted refused = submit(queue);
            EXPECT_EQ(refused.error, kErrPrinter) << queue;
            EXPECT_EQ(refused.id, 0) << queue;
            EXPECT_TRUE(refused.reason.contains(QLatin1String(reason)))
                << queue << ": " << refused.reason.toStdString();
        }
    }
    // Submitting the same file twice makes two jobs, each with its own id.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_FALSE(QFile::exists(CupsServer::OutFile(QStringLiteral("kolve-closed"))));
}
