// Reads one of the two report tables from a PostgreSQL server, in a
// read-only transaction. The table name only selects one of two fixed
// statements; no SQL is built from outside text.
#pragma once

#include <QByteArray>
#include <QString>

#include "ReportTable.h"

namespace KolveReport {

// A postgresql:// or postgres:// address, or libpq's key=value form.
bool IsServerAddress(const QByteArray& database);

// The column names become the headings; NULL reads as the empty text.
// Raises InputError for an unknown table name, a server that cannot be
// reached, or a missing table, also after rows went to `sink`. Gives the
// notes on the input (none so far).
QStringList ReadPostgresTable(const QByteArray& address, const QString& table, RowSink& sink);

}  // namespace KolveReport
