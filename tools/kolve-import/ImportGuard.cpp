#include "ImportGuard.h"

#include <Zorvat/Application/Data.h>

#include <chrono>
#include <ctime>

namespace KolveImport {
namespace {

namespace Data = Zorvat::Application::Data;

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
    result INTEGER NOT NULL,
    rows_added INTEGER NOT NULL,
    imported_at TEXT NOT NULL))";

constexpr std::string_view kSelect =
    "SELECT result, rows_added, imported_at, log_path FROM kolve_imported_logs"
    " WHERE log_size = ? AND content_hash = ? AND report = ? AND import_date = ?"
    " AND web_url = ? AND list_name = ? AND root_folder = ? AND import_type = ?"
    " ORDER BY imported_at";

constexpr std::string_view kInsert =
    "INSERT INTO kolve_imported_logs (log_path, log_size, content_hash, report, import_date,"
    " web_url, list_name, root_folder, import_type, result, rows_added, imported_at)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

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
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return text;
}

std::uint64_t ToCount(const Data::AdoConnection::Value& v) {
    return v ? std::strtoull(v->c_str(), nullptr, 10) : 0;
}

}  // namespace

ImportKey MakeKey(FileFingerprint content, const std::string& report, const std::string& date,
                  const std::string& webUrl, const std::string& listName,
                  const std::string& rootFolder, std::int32_t type) {
    std::string web = webUrl;
    if (!web.empty() && web.back() == '/') {
        web.pop_back();
    }
    return {content, report, date, web, listName, rootFolder, type};
}

ImportGuard::ImportGuard(std::string databasePath) : databasePath_(std::move(databasePath)) {}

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
        if (past.result == 1) {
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

bool ImportGuard::Record(const ImportKey& key, const std::string& logPath, std::int32_t result,
                         std::uint64_t rowsAdded) {
    Data::AdoConnection connection(databasePath_);
    unreachable_.clear();
    if (!connection.Open()) {
        unreachable_ = connection.LastError();
        return false;
    }
    connection.Execute(kCreateTable);
    std::vector<Data::AdoConnection::Value> params = KeyParams(key);
    params.insert(params.begin(), logPath);
    params.push_back(std::to_string(result));
    params.push_back(std::to_string(rowsAdded));
    params.push_back(Now());
    connection.Execute(kInsert, params);
    connection.Close();
    return true;
}

}  // namespace KolveImport
