// CSV as RFC 4180 has it: fields split by a delimiter (a comma unless told
// or guessed otherwise), records by CRLF or LF; a field in double quotes may
// hold delimiters, line breaks and doubled quotes. The text is UTF-8 (a
// byte-order mark is skipped). The first record gives the headings.
#pragma once

#include <QByteArray>
#include <QString>

#include "ReportTable.h"

namespace KolveReport {

// 0: guessed from the heading line (comma, semicolon or tab).
struct CsvDialect {
    char delimiter = 0;
};

// Raises InputError for bad UTF-8, a quote left open, or text after a
// closing quote; `name` is used in the message. The table's notes say a
// guessed delimiter and the first row whose cells do not match the headings.
ReportTable ParseCsv(const QByteArray& bytes, const QString& name, CsvDialect dialect = {});

// Reads and parses a file; an unreadable or empty file raises InputError.
ReportTable ReadCsvFile(const QByteArray& path, CsvDialect dialect = {});

}  // namespace KolveReport
