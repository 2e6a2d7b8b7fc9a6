/*
 * Copies one of two fixed tables of an SQLite file into a RowSink, each cell as text. The table
 * name picks a ready statement, then a lambda opens the file and prepares that statement; when a
 * WAL file cannot be read the normal way, a second attempt goes through an immutable URI. After
 * that the headings go to the sink, then one row per step, with equal texts shared through a
 * TextPool. Failures leave as InputError, while remarks that do not stop the read come back as
 * notes.
 */
#include "SqliteTableReader.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "FileNames.h"
#include "TextPool.h"

namespace KolveReport {

namespace {

// sqlite3_close refuses a connection that still has a statement, so statements must be finalized
// before this runs.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The two-argument arg fills both places in one pass, so a %2 inside a file name stays as it is.
[[noreturn]] void Fail(const QString& path, const QString& what) {
    throw InputError(QStringLiteral("%1: %2").arg(path, what).toStdString());
}

// The file's header says WAL: its read and write versions are 2.
bool IsWalDatabase(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A file shorter than these 20 bytes gives a short read and counts as not WAL.
    unsigned char header[20] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == sizeof header;
    ::close(fd);
    // The 16 bytes compared are the 15 characters and the closing zero.
    return read && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 &&
           header[19] == 2;
}

// A missing and an empty -wal file both count as no content.
bool HasWalContent(const QByteArray& path) {
    struct stat info {};
    return ::stat((path + "-wal").constData(), &info) == 0 && info.st_size > 0;
}

// An SQLite URI that reads the file as a file that nothing changes.
QByteArray ImmutableUri(const QByteArray& path) {
    QByteArray uri = "file:";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += c;
        } else {
            // A ? or # left bare would end the path early. A space becomes %20, and byte 9 is
            // padded to %09.
            uri += '%' + QByteArray::number(u, 16).rightJustified(2, '0');
        }
    }
    return uri + "?mode=ro&immutable=1";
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

QStringList ReadSqliteTable(const QByteArray& databasePath, const QString& table, RowSink& sink) {
    QStringList notes;
    const char* select = ReportTableQuery(table);
    if (!select) {
        throw InputError(QStringLiteral("unknown table \"%1\" (use tblList_Accessed_Items or "
                                        "tblList_Hits_Summary)")
                             .arg(Clipped(table))
                             .toStdString());
    }
    // Declared before the statement and so destroyed after it, also when an exception leaves the
    // function.
    std::unique_ptr<sqlite3, CloseDatabase> db;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement;
    auto open = [&](const QByteArray& name, int flags) {
        // A second call must drop the old statement before db.reset closes the old connection.
        statement.reset();
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
        // Taken over before the check, as SQLite can hand out a connection even when the open
        // fails; it must be closed, and its message is needed below.
        db.reset(raw);
        if (opened != SQLITE_OK) {
            // SQLite's own words do not say why the system refused.
            const int system = raw ? sqlite3_system_errno(raw) : 0;
            Fail(Shown(databasePath),
                 QStringLiteral("cannot open database: %1%2")
                     .arg(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)),
                          system ? QStringLiteral(" (%1)").arg(
                                       QString::fromLocal8Bit(std::strerror(system)))
                                 : QString()));
        }
        sqlite3_stmt* rawStatement = nullptr;
        const int prepared = sqlite3_prepare_v2(db.get(), select, -1, &rawStatement, nullptr);
        statement.reset(rawStatement);
        return prepared;
    };
    // SQLite may read the file for the first time while it prepares the statement, so such
    // failures show in the returned code, whereas a failed open throws.
    int prepared = open(databasePath, SQLITE_OPEN_READONLY);
    // The low byte is the primary code: the extended code 1544 gives 8, SQLITE_READONLY.
    if ((prepared & 0xFF) == SQLITE_READONLY || (prepared & 0xFF) == SQLITE_CANTOPEN) {
        // A WAL database whose folder we cannot write has no shared-memory
        // file for a reader; read the file as it is on disk instead.
        if (IsWalDatabase(databasePath)) {
            prepared = open(ImmutableUri(databasePath), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            if (prepared == SQLITE_OK) {
                notes.append(
                    HasWalContent(databasePath)
                        ? QStringLiteral("%1: its folder is read-only, so it is read as it is on "
                                         "disk: the changes in its -wal file are not read")
                              .arg(Shown(databasePath))
                        : QStringLiteral("%1: its folder is read-only, so it is read as it is on "
                                         "disk: a writer working on it now would not be seen")
                              .arg(Shown(databasePath)));
            }
        }
    }
    if (prepared != SQLITE_OK) {
        // Also a file that is not a database, or one without the table.
        Fail(Shown(databasePath), QString::fromUtf8(sqlite3_errmsg(db.get())));
    }

    TextPool pool;
    const int columns = sqlite3_column_count(statement.get());
    QStringList headings;
    for (int c = 0; c < columns; ++c) {
        headings.append(QString::fromUtf8(sqlite3_column_name(statement.get(), c)));
    }
    sink.Headings(std::move(headings));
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
            // The text call comes first, as it may convert the value and the byte count must be
            // that of the UTF-8 result. NULL gives a null pointer, so its length is set to 0.
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
            const int bytes = sqlite3_column_bytes(statement.get(), c);
            row.append(pool.FromUtf8(QByteArrayView(text, text ? bytes : 0)));
        }
        sink.Row(std::move(row));
    }
    return notes;
}

ReportTable ReadSqliteTable(const QByteArray& databasePath, const QString& table) {
    ReportTable result;
    // The table is its own sink: the rows land in it during the call, the notes after it.
    result.notes = ReadSqliteTable(databasePath, table, result);
    return result;
}

}  // namespace KolveReport
