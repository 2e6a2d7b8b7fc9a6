/*
 * Runs poppler's command-line tools on a printed PDF and turns their output into plain values.
 * Both readers get their input from Run, whose empty string on failure leaves them with their
 * defaults: zero pages and sizes, or no words.
 */
#include "PlatformTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace platformtest {

TempFolder::TempFolder() : dir_(QDir::tempPath() + "/kolve-draw-XXXXXX") {}

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A tool that cannot be started, runs past 30 seconds, crashes or exits with a code other than
    // 0 gives the same empty string.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

PdfInfo ReadPdfInfo(const QString& pdf) {
    PdfInfo info;
    const QString out = Run("pdfinfo", {pdf});
    const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(out);
    if (pages.hasMatch()) {
        info.pages = pages.captured(1).toInt();
    }
    const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(out);
    if (size.hasMatch()) {
        info.widthPt = size.captured(1).toDouble();
        info.heightPt = size.captured(2).toDouble();
    }
    return info;
}

std::vector<PdfWord> ReadPdfWords(const QString& pdf) {
    std::vector<PdfWord> words;
    QXmlStreamReader xml(Run("pdftotext", {"-bbox", pdf, "-"}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("page")) {
            // Counted at the start tag, so the words inside the first page element get page 1.
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            PdfWord w{page,
                      {},
                      a.value("xMin").toDouble(),
                      a.value("yMin").toDouble(),
                      a.value("xMax").toDouble(),
                      a.value("yMax").toDouble()};
            // Moves the reader on to the word's end tag, so the box has to be taken from the start
            // tag's attributes first.
            w.text = xml.readElementText();
            words.push_back(w);
        }
    }
    return words;
}

}  // namespace platformtest
