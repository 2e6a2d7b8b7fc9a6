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

// The most a read takes; one record longer than that is read in larger steps.
inline constexpr qsizetype kCsvReadBytes = 256 * 1024;

// Raises InputError for bad UTF-8, a quote left open, or text after a
// closing quote; `name` is used in the message. The table's notes say a
// guessed delimiter and the first row whose cells do not match the headings.
// `pieceBytes` (0: all at once) hands the text to the parser in pieces of
// that size, as reads would.
ReportTable ParseCsv(const QByteArray& bytes, const QString& name, CsvDialect dialect = {},
                     qsizetype pieceBytes = 0);

// Reads and parses a file ("-": standard input) as it is read, so only the
// record being read is held as bytes, each record going to `sink` once it is
// whole; an unreadable or empty file raises InputError. The file's checks
// (UTF-8, records, the file changing while it was read) are complete only
// at the end: the sink may have taken rows of an input that is then refused.
// Gives the notes on the input.
QStringList ReadCsvFile(const QByteArray& path, RowSink& sink, CsvDialect dialect = {},
                        qsizetype readBytes = kCsvReadBytes);
// The same, the whole report held.
ReportTable ReadCsvFile(const QByteArray& path, CsvDialect dialect = {},
                        qsizetype readBytes = kCsvReadBytes);

}  // namespace KolveReport
