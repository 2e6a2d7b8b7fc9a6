// Reads one of the two report tables of an SQLite database, read-only. The
// table name must be one of the report tables; no SQL is built from any other
// outside text.
#pragma once

#include <QByteArray>
#include <QString>

#include "ReportTable.h"

namespace KolveReport {

// The tables a report can be made of.
bool IsReportTable(const QString& name);
// The one statement that reads a report table, fixed here so that the outside
// name only chooses between them; null for any other name.
const char* ReportTableQuery(const QString& name);

// The column names become the headings; NULL reads as the empty text.
// Raises InputError for an unknown table name, a database that cannot be
// opened, or a missing table, also after rows went to `sink`. Gives the
// notes on the input.
QStringList ReadSqliteTable(const QByteArray& databasePath, const QString& table, RowSink& sink);
// The same, the whole report held.
ReportTable ReadSqliteTable(const QByteArray& databasePath, const QString& table);

}  // namespace KolveReport
