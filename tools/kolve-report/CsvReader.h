// CSV as RFC 4180 has it: fields split by commas, records by CRLF or LF, a
// field in double quotes may hold commas, line breaks and doubled quotes.
// The text is UTF-8 (a byte-order mark is skipped). The first record gives
// the headings.
#pragma once

#include <QByteArray>
#include <QString>

#include "ReportTable.h"

namespace KolveReport {

// Raises InputError for bad UTF-8, a quote left open, or text after a
// closing quote; `name` is used in the message.
ReportTable ParseCsv(const QByteArray& bytes, const QString& name);

// Reads and parses a file; an unreadable or empty file raises InputError.
ReportTable ReadCsvFile(const QString& path);

}  // namespace KolveReport
