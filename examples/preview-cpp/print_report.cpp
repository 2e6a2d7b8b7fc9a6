// A C++ host of libKOLVEPreview: fills a VSFlexGrid, registers a PDF printer
// and prints the report through IPrinter; given a queue, it sends that PDF
// there as lp would and says the job's request id. Needs no display.
//
//   preview-cpp OUT.pdf [QUEUE]
#include <KOLVEPreview/HostSettings.h>
#include <KOLVEPreview/IPrinter.h>
#include <KOLVEPreview/MessageBox.h>
#include <KOLVEPreview/PlatformError.h>
#include <KOLVEPreview/QueueJob.h>
#include <KOLVEPreview/VSFlexGrid.h>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace KOLVEPreview;
    const QString pdf = QString::fromLocal8Bit(argc > 1 ? argv[1] : "report.pdf");

    // Every message box of the library comes here; a failed print is one.
    int messages = 0;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& box) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.title), qPrintable(box.text));
        ++messages;
        return msgbox::kOk;
    });

    try {
        VSFlexGrid grid(4, 3);
        const char* cells[4][3] = {{"", "List", "Visits"},
                                   {"1", "Tasks", "128"},
                                   {"2", "Shared Documents", "96"},
                                   {"3", "Announcements", "17"}};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                grid.SetTextMatrix(r, c, QString::fromUtf8(cells[r][c]));
            }
        }
        grid.AutoSizeColumns();

        RegisterPdfPrinter(QStringLiteral("PDF"), pdf);
        SetCurrentPrinter(QStringLiteral("PDF"));
        SetPrinterPaper(paper::kA4, paper::kLandscape);

        IPrinter report;
        report.Title1(QStringLiteral("Visits by list"));
        report.Title2(QStringLiteral("http://portal"), ALIGNLEFT);
        report.SetSourceGrid(&grid);
        report.PrintReport(false);
        report.SetSourceGrid(nullptr);
        ReleaseWindows();
    } catch (const PlatformError& error) {
        std::fprintf(stderr, "error %d: %s\n", error.Number(), qPrintable(error.Description()));
        return 1;
    }
    if (messages > 0) {
        return 1;
    }
    std::printf("printed %s\n", qPrintable(pdf));
    if (argc > 2) {
        const QString queue = QString::fromLocal8Bit(argv[2]);
        try {
            QueueJob job;
            job.queue = queue;
            job.pdfPath = pdf;
            job.title = QStringLiteral("Visits by list");
            job.paperSize = paper::kA4;
            const int id = SubmitQueueJob(job);
            std::printf("request id is %s-%d (1 file(s))\n", qPrintable(queue), id);
        } catch (const PlatformError& error) {
            std::fprintf(stderr, "%s did not take the job: error %d: %s\n", qPrintable(queue),
                         error.Number(), qPrintable(error.Description()));
            return 1;
        }
    }
    return 0;
}
