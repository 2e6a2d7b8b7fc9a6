/*
 * Loads a whole report table into memory as text. The asked-for name picks a fixed statement, the
 * database is opened and the statement prepared, the column names become the headings, and each
 * step yields a row whose cells pass through a TextPool that lives for the one call. Failures that
 * SQLite reports leave as InputError, and two owning pointers release the handles on each way out.
 */
#include "SqliteTableReader.h"

#include <sqlite3.h>

#include <memory>

#include "FileNames.h"
#include "TextPool.h"

namespace KolveReport {

namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

[[noreturn]] void Fail(const QString& path, const QString& what) {
    throw InputError(QStringLiteral("%1: %2").arg(path, what).toStdString());
}

}  // namespace

const char* ReportTableQuery(const QString& name) {
    if (name == QLatin1String("tblList_Accessed_Items")) {
        return "SELECT * FROM \"tblList_Accessed_Items\"";
    }
    if (name == QLatin1String("tblList_Hits_Summary")) {
        return "SELECT * FROM \"tblList_Hits_Summary\"";
    }
    return nullptr;
}

bool IsReportTable(const QString& name) {
    return ReportTableQuery(name) != nullptr;
}

ReportTable ReadSqliteTable(const QByteArray& databasePath, const QString& table) {
    const char* select = ReportTableQuery(table);
    if (!select) {
        throw InputError(QStringLiteral("unknown table \"%1\" (use tblList_Accessed_Items or "
                                        "tblList_Hits_Summary)")
                             .arg(table)
                             .toStdString());
    }
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(databasePath.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that one must be closed too,
    // so it gets its owner before the result is checked.
    std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    if (opened != SQLITE_OK) {
        Fail(Shown(databasePath),
             QStringLiteral("cannot open database: %1")
                 .arg(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened))));
    }
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), select, -1, &rawStatement, nullptr) != SQLITE_OK) {
        // Also a file that is not a database, or one without the table.
        Fail(Shown(databasePath), QString::fromUtf8(sqlite3_errmsg(db.get())));
    }
    // Declared after db and so destroyed before it: sqlite3_close refuses to close a connection
    // that still has an unfinalized statement.
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);

    ReportTable result;
    TextPool pool;
    const int columns = sqlite3_column_count(statement.get());
    for (int c = 0; c < columns; ++c) {
        result.headings.append(QString::fromUtf8(sqlite3_column_name(statement.get(), c)));
    }
    for (;;) {
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_DONE) {
            break;
        }
        if (step != SQLITE_ROW) {
            Fail(Shown(databasePath), QString::fromUtf8(sqlite3_errmsg(db.get())));
        }
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
            // Asked for after the text, because sqlite3_column_text may convert the value and the
            // count must be that of its UTF-8 form. An SQL NULL gives a null pointer, hence the
            // length of 0.
            const int bytes = sqlite3_column_bytes(statement.get(), c);
            row.append(pool.FromUtf8(QByteArrayView(text, text ? bytes : 0)));
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace KolveReport
