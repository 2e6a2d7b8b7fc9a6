// Helpers for the drawing and printing tests: a private folder, and reading printed PDFs
// with poppler's tools.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "platform/base/PlatformError.h"

namespace platformtest {

// The number of the platform error that f raises, or 0 when it raises none.
template <class F>
int ErrorNumber(F&& f) {
    try {
        f();
    } catch (const KOLVEPreview::PlatformError& e) {
        return e.Number();
    }
    return 0;
}

// A folder of its own for each test, removed afterwards.
class TempFolder {
  public:
    TempFolder();
    QString File(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

// Runs a program; its standard output, or an empty string when it failed.
QString Run(const QString& program, const QStringList& args);

struct PdfInfo {
    int pages = 0;
    double widthPt = 0, heightPt = 0;  // of the first page
};
PdfInfo ReadPdfInfo(const QString& pdf);

// A word of the PDF's text and its box in points from the sheet's top left.
struct PdfWord {
    int page;  // from 1
    QString text;
    double xMin, yMin, xMax, yMax;
};
std::vector<PdfWord> ReadPdfWords(const QString& pdf);

}  // namespace platformtest
