/*
 * Keeps a record of each log import in a table of the report database, so that a caller can learn
 * what earlier runs did with the same content and options. MakeKey builds the key, Look sorts the
 * matching records by how they ended, Begin inserts a record and gives its run id, and Finish
 * needs that id to complete or delete the record. Each of the three database calls opens its own
 * connection, so what links them is the table and the run id.
 */
#include "ImportGuard.h"

#include <Zorvat/Application/Data.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace KolveImport {
namespace {

namespace Data = Zorvat::Application::Data;

// Nothing here makes a key unique: each Begin adds a record, so one key can have several and Look
// has to sort them.
constexpr std::string_view kCreateTable = R"(CREATE TABLE IF NOT EXISTS kolve_imported_logs (
    log_path TEXT NOT NULL,
    log_size INTEGER NOT NULL,
    content_hash TEXT NOT NULL,
    report TEXT NOT NULL,
    import_date TEXT NOT NULL,
    web_url TEXT NOT NULL,
    list_name TEXT NOT NULL,
    root_folder TEXT NOT NULL,
    import_type INTEGER NOT NULL,
    result INTEGER,
    rows_added INTEGER NOT NULL,
    imported_at TEXT NOT NULL,
    run_id TEXT NOT NULL))";

// The path is read but not matched, so a log with the same content is found under another name
// too.
constexpr std::string_view kSelect =
    "SELECT result, rows_added, imported_at, log_path FROM kolve_imported_logs"
    " WHERE log_size = ? AND content_hash = ? AND report = ? AND import_date = ?"
    " AND web_url = ? AND list_name = ? AND root_folder = ? AND import_type = ?"
    " ORDER BY imported_at";

// An import is recorded when it starts, with no result, and given its
// result when it ends: a record still without one is an import that was
// stopped (or is still running), whose committed rows are in the tables.
constexpr std::string_view kBegin =
    "INSERT INTO kolve_imported_logs (log_path, log_size, content_hash, report, import_date,"
    " web_url, list_name, root_folder, import_type, result, rows_added, imported_at, run_id)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, ?)";

constexpr std::string_view kFinish =
    "UPDATE kolve_imported_logs SET result = ?, rows_added = ? WHERE run_id = ?";

constexpr std::string_view kForget = "DELETE FROM kolve_imported_logs WHERE run_id = ?";

// The order must match both the WHERE clause of kSelect and the columns after log_path in kBegin,
// as the values are bound by position.
std::vector<Data::AdoConnection::Value> KeyParams(const ImportKey& key) {
    return {std::to_string(key.content.size),
            key.content.HashText(),
            key.report,
            key.date,
            key.webUrl,
            key.listName,
            key.rootFolder,
            std::to_string(key.type)};
}

// UTC with milliseconds, so that the text order is the time order.
std::string Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return text;
}

std::uint64_t ToCount(const Data::AdoConnection::Value& v) {
    return v ? std::strtoull(v->c_str(), nullptr, 10) : 0;
}

// Names one run's record among those of every importer of the database.
std::string NewRunId() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Eight hex digits and the closing NUL; the zero padding gives each id 4 * 8 = 32
        // characters.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    return id;
}

}  // namespace

ImportKey MakeKey(FileFingerprint content, const std::string& report, const std::string& date,
                  const std::string& webUrl, const std::string& listName,
                  const std::string& rootFolder, std::int32_t type) {
    std::string web = webUrl;
    // Takes off one slash only: "site/" becomes "site", but "site//" becomes "site/".
    if (!web.empty() && web.back() == '/') {
        web.pop_back();
    }
    return {content, report, date, web, listName, rootFolder, type};
}

ImportGuard::ImportGuard(std::string databasePath) : databasePath_(std::move(databasePath)) {}

// An empty history means that no record matches; nullopt means that the database could not be
// opened, with the reason in unreachable_.
std::optional<ImportHistory> ImportGuard::Look(const ImportKey& key) {
    Data::AdoConnection connection(databasePath_);
    unreachable_.clear();
    if (!connection.Open()) {
        unreachable_ = connection.LastError();
        return std::nullopt;
    }
    connection.Execute(kCreateTable);
    ImportHistory history;
    for (const auto& row : connection.Query(kSelect, KeyParams(key))) {
        PastImport past;
        past.result =
            static_cast<std::int32_t>(std::strtol(row[0].value_or("0").c_str(), nullptr, 10));
        past.rowsAdded = ToCount(row[1]);
        past.importedAt = row[2].value_or("");
        past.logPath = row[3].value_or("");
        // Tests the column itself, since a null was turned into 0 above. Rows come oldest first,
        // so done keeps the earliest success while failed and unfinished end with the latest:
        // results 1, 5, 1 give done from the first row and failed from the second.
        if (!row[0]) {
            history.unfinished = past;
        } else if (past.result == 1) {
            if (!history.done) {
                history.done = past;
            }
        } else {
            history.failed = past;
        }
    }
    connection.Close();
    return history;
}

std::optional<std::string> ImportGuard::Begin(const ImportKey& key, const std::string& logPath) {
    Data::AdoConnection connection(databasePath_);
    unreachable_.clear();
    if (!connection.Open()) {
        unreachable_ = connection.LastError();
        return std::nullopt;
    }
    connection.Execute(kCreateTable);
    std::string runId = NewRunId();
    std::vector<Data::AdoConnection::Value> params = KeyParams(key);
    // kBegin takes eleven values: the path, the eight of the key, the time and the run id. The
    // null result and zero rows are written in the statement.
    params.insert(params.begin(), logPath);
    params.push_back(Now());
    params.push_back(runId);
    connection.Execute(kBegin, params);
    connection.Close();
    return runId;
}

// Without a result the record is deleted, as if the import had never begun, and rowsAdded is not
// used. False means only that the database could not be opened.
bool ImportGuard::Finish(const std::string& runId, std::optional<std::int32_t> result,
                         std::uint64_t rowsAdded) {
    Data::AdoConnection connection(databasePath_);
    unreachable_.clear();
    if (!connection.Open()) {
        unreachable_ = connection.LastError();
        return false;
    }
    if (result) {
        connection.Execute(kFinish, {std::to_string(*result), std::to_string(rowsAdded), runId});
    } else {
        connection.Execute(kForget, {runId});
    }
    connection.Close();
    return true;
}

}  // namespace KolveImport
