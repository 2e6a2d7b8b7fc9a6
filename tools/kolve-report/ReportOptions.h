// The command line of kolve-report.
#pragma once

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
    // Input: a CSV file, or a report table of an SQLite database.
    QString csvPath;
    QString dbPath;
    QString table;

    // Output.
    QString pdfPath;
    QString printerName;
    bool dialog = false;
    bool preview = false;

    std::array<TitleOptions, 4> titles;
    QString date;
    QString dateFont;
    int dateSize = 0;
    bool separator = false;
    int startRow = 0;  // 0: not given
    // Not given: the component's own; "none": no page number.
    std::optional<QString> pageNumber;
    QString errorLog;

    bool a4 = false;
    bool paperGiven = false;  // else a queue keeps its own paper
    bool landscape = false;
    double rowHeight = 0;  // twips; 0: sized to the font
    double colWidth = 0;   // twips; 0: sized to the widest text

    bool help = false;
};

struct ParseResult {
    ReportOptions options;
    QString error;  // empty when the line was good
};

// `arguments` without the program name.
ParseResult ParseReportOptions(const QStringList& arguments);

QString UsageText();

}  // namespace KolveReport
