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
// reached, or a missing table.
ReportTable ReadPostgresTable(const QByteArray& address, const QString& table);

}  // namespace KolveReport
