// The command line of kolve-report.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace KolveReport {

struct TitleOptions {
    QString text;
    int align = 0;  // 0 the component's default, else 1 left, 2 centre, 3 right
    QString font;   // empty: the component's default
    int size = 0;   // 0: the component's default
};

struct ReportOptions {
    // File names are the bytes given. Input: a CSV file, or a report table
    // of an SQLite database or a PostgreSQL server.
    QByteArray csvPath;
    QByteArray dbPath;
    QString table;
    char delimiter = 0;  // CSV: 0 guessed from the heading line

    // Output.
    QByteArray pdfPath;
    QString printerName;
    bool dialog = false;
    bool preview = false;
    bool quiet = false;  // no status window while printing
    int copies = 0;      // 0: not given
    QString pages;       // as lp -P; empty: every page

    std::array<TitleOptions, 4> titles;
    QString date;
    QString dateFont;
    int dateSize = 0;
    bool separator = false;
    int startRow = 0;  // 0: not given
    // Not given: the component's own; "none": no page number.
    std::optional<QString> pageNumber;
    QByteArray errorLog;

    bool a4 = false;
    bool paperGiven = false;  // else a queue's own paper, the system's for a PDF
    bool landscape = false;
    double rowHeight = 0;  // twips; 0: sized to the font
    double colWidth = 0;   // twips; 0: sized to the widest text

    bool help = false;
    bool version = false;
};

struct ParseResult {
    ReportOptions options;
    QString error;  // empty when the line was good
};

// `arguments` without the program name, as the bytes given.
ParseResult ParseReportArguments(const QList<QByteArray>& arguments);
ParseResult ParseReportOptions(const QStringList& arguments);

QString UsageText();

}  // namespace KolveReport
