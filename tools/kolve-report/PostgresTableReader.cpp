/*
 * Streams a report table from a PostgreSQL server into a RowSink, one row at a time, so the whole
 * result is never held here. ReadPostgresTable checks the table name and the address before it
 * connects, then opens a read-only transaction, sends the fixed query and passes on the headings
 * once, followed by the rows. Errors leave through Fail as InputError, and the unique_ptr wrappers
 * release the connection and the results on the way out.
 */
#include "PostgresTableReader.h"

#include <libpq-fe.h>

#include <Zorvat/Application/Data.h>

#include <memory>

#include "FileNames.h"
#include "SqliteTableReader.h"
#include "TextPool.h"

namespace KolveReport {

namespace {

struct FinishConnection {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

QString Message(PGconn* c) {
    // libpq's messages may span several lines; they are joined into one, such as "first; second".
    QStringList lines = QString::fromUtf8(PQerrorMessage(c)).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        line = line.trimmed();
    }
    return lines.join(QStringLiteral("; "));
}

[[noreturn]] void Fail(const QString& what) {
    throw InputError(QStringLiteral("PostgreSQL: %1").arg(what).toStdString());
}

}  // namespace

bool IsServerAddress(const QByteArray& database) {
    return Zorvat::Application::Data::ParseServerAddress(database.toStdString()).has_value();
}

QStringList ReadPostgresTable(const QByteArray& address, const QString& table, RowSink& sink) {
    const char* select = ReportTableQuery(table);
    if (!select || !IsReportTable(table)) {
        throw InputError(QStringLiteral("unknown table \"%1\" (use tblList_Accessed_Items or "
                                        "tblList_Hits_Summary)")
                             .arg(Clipped(table))
                             .toStdString());
    }
    const auto server = Zorvat::Application::Data::ParseServerAddress(address.toStdString());
    if (!server) {
        Fail(QStringLiteral("not a server address"));
    }
    if (!server->problem.empty()) {
        Fail(QStringLiteral("the address cannot be read: %1")
                 .arg(QString::fromStdString(server->problem)));
    }
    std::unique_ptr<PGconn, FinishConnection> connection(PQconnectdb(server->connect.c_str()));
    PGconn* c = connection.get();
    if (!c || PQstatus(c) != CONNECTION_OK) {
        Fail(QStringLiteral("cannot reach the server: %1")
                 .arg(c ? Message(c) : QStringLiteral("out of memory")));
    }
    PQsetClientEncoding(c, "UTF8");
    auto exec = [&](const char* sql) {
        Result r(PQexec(c, sql));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            Fail(Message(c));
        }
    };
    exec("BEGIN READ ONLY");
    // Single-row mode has to be asked for after the query is sent and before its first result is
    // fetched; otherwise libpq gathers the whole table in memory.
    if (!PQsendQuery(c, select) || !PQsetSingleRowMode(c)) {
        Fail(Message(c));
    }
    TextPool pool;
    bool headings = false;
    QString failure;
    // Each row arrives as its own PGRES_SINGLE_TUPLE result, then a PGRES_TUPLES_OK with no rows
    // ends them, and a null result ends the loop. That closing result still carries the column
    // names, so an empty table gets its headings too.
    while (Result r{PQgetResult(c)}) {
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            failure = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
            continue;  // read to the end, so the connection is free again
        }
        const int columns = PQnfields(r.get());
        if (!headings) {
            QStringList names;
            for (int col = 0; col < columns; ++col) {
                names.append(QString::fromUtf8(PQfname(r.get(), col)));
            }
            sink.Headings(std::move(names));
            headings = true;
        }
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            QStringList cells;
            cells.reserve(columns);
            for (int col = 0; col < columns; ++col) {
                // For NULL, libpq gives an empty string of length 0, so the cell becomes empty
                // text.
                cells.append(pool.FromUtf8(
                    QByteArrayView(PQgetvalue(r.get(), row, col), PQgetlength(r.get(), row, col))));
            }
            sink.Row(std::move(cells));
        }
    }
    if (!failure.isEmpty()) {
        Fail(failure);
    }
    // Nothing was changed, so rolling back is enough to end the transaction.
    exec("ROLLBACK");
    return {};
}

}  // namespace KolveReport
