#include "ImportLedger.h"

#include "DUVEzo/ContentHash.h"
#include "DUVEzo/LogParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace DUVEzo {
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
    result INTEGER,
    rows_added INTEGER NOT NULL,
    imported_at TEXT NOT NULL,
    run_id TEXT NOT NULL))";

// Columns of the exactly-once bookkeeping, added to tables made before it.
constexpr const char* kProgressColumns[][2] = {
    {"head_hash", "TEXT"},       {"next_offset", "BIGINT"}, {"rows_stored", "BIGINT"},
    {"prefix_hash", "TEXT"},     {"head_length", "BIGINT"}, {"batch_writer", "TEXT"},
    {"import_number", "BIGINT"}, {"options_hash", "TEXT"},
};

// One record per import: two importers that both found none cannot both
// make one. The options go in as their hash (a server's index entry holds
// under 3 KB, an address may not). Records of earlier versions have no
// number, and NULLs never clash, so a table that holds two of one import
// keeps them.
constexpr std::string_view kUniqueImport =
    "CREATE UNIQUE INDEX IF NOT EXISTS kolve_imported_logs_once ON kolve_imported_logs"
    " (head_hash, head_length, options_hash, import_number)";

// Records made before the identity's length was kept: those that reach
// past the head were identified by all of it, and those of a whole walk by
// the log's size then, its end. Of the others it is not known: they keep
// the old rule (min(size, kHeadBytes) of the log as it is now).
constexpr std::string_view kKnownHeadLengths =
    "UPDATE kolve_imported_logs SET head_length = CASE WHEN next_offset >= 65536 THEN 65536"
    " WHEN result = 1 THEN next_offset END"
    " WHERE head_length IS NULL AND next_offset IS NOT NULL";

// How many of the bookkeeping's columns the table has, and its unique
// index: all of them (and so the table itself) when this is kReadyCount.
// Columns are never dropped.
constexpr std::string_view kReadyOnServer =
    "SELECT count(*) + (SELECT count(*) FROM pg_catalog.pg_index"
    " WHERE indexrelid = to_regclass('kolve_imported_logs_once'))"
    " FROM pg_catalog.pg_attribute"
    " WHERE attrelid = to_regclass('kolve_imported_logs') AND NOT attisdropped"
    " AND attname IN ('run_id', 'head_hash', 'next_offset', 'rows_stored', 'prefix_hash',"
    " 'head_length', 'batch_writer', 'import_number', 'options_hash')";
constexpr std::string_view kReadyInFile =
    "SELECT count(*) + (SELECT count(*) FROM pragma_index_list('kolve_imported_logs')"
    " WHERE name = 'kolve_imported_logs_once')"
    " FROM pragma_table_info('kolve_imported_logs')"
    " WHERE name IN ('run_id', 'head_hash', 'next_offset', 'rows_stored', 'prefix_hash',"
    " 'head_length', 'batch_writer', 'import_number', 'options_hash')";
constexpr std::string_view kReadyCount = "10";

constexpr std::string_view kOptions =
    " report = ? AND import_date = ? AND web_url = ? AND list_name = ? AND root_folder = ?"
    " AND import_type = ? AND next_offset IS NOT NULL";
constexpr std::string_view kOptionsAnyDate =
    " report = ? AND web_url = ? AND list_name = ? AND root_folder = ?"
    " AND import_type = ? AND next_offset IS NOT NULL";

// The lengths this log may be known by: coalesce(head_length, NOW) where NOW
// is min(size, kHeadBytes) of the log as it is.
constexpr std::string_view kHeadLengths =
    "SELECT DISTINCT coalesce(head_length, CAST(? AS BIGINT)) FROM kolve_imported_logs WHERE";

constexpr std::string_view kRecordColumns =
    "SELECT run_id, result, next_offset, rows_stored, prefix_hash, imported_at, import_number,"
    " import_date FROM kolve_imported_logs WHERE head_hash = ?";
constexpr std::string_view kLatest =
    " AND coalesce(head_length, CAST(? AS BIGINT)) = CAST(? AS BIGINT) AND";
constexpr std::string_view kLatestOrder = " ORDER BY imported_at DESC LIMIT 1";

// The record is made only when no importer made that import's record
// first; which one holds it is read back.
constexpr std::string_view kBegin =
    "INSERT INTO kolve_imported_logs (log_path, log_size, content_hash, head_hash, head_length,"
    " report, import_date, web_url, list_name, root_folder, import_type, result, rows_added,"
    " imported_at, run_id, next_offset, rows_stored, prefix_hash, import_number, options_hash)"
    " VALUES (?, 0, '', ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, ?, 0, 0, ?, ?, ?)"
    " ON CONFLICT DO NOTHING";
constexpr std::string_view kNumbered =
    " AND head_length = CAST(? AS BIGINT) AND import_number = CAST(? AS BIGINT) AND";

constexpr std::string_view kNextNumber =
    "SELECT coalesce(max(import_number) + 1, 0) FROM kolve_imported_logs WHERE head_hash = ?"
    " AND head_length = CAST(? AS BIGINT) AND";

// Compare and set: the record moves on only from the offset the batch goes
// on from. The statement must change a row (see Statement), so when the
// record holds another offset (another run stored a batch) or is gone, the
// batch's transaction fails and nothing of it is stored, on either engine,
// in the one statement the batch runs anyway.
constexpr std::string_view kProgress =
    "UPDATE kolve_imported_logs SET log_size = ?, next_offset = ?, rows_stored = ?,"
    " rows_added = ?, prefix_hash = ?, content_hash = ?, batch_writer = ?"
    " WHERE run_id = ? AND next_offset = CAST(? AS BIGINT)";

constexpr std::string_view kPositionOf =
    "SELECT next_offset, batch_writer FROM kolve_imported_logs WHERE run_id = ?";

constexpr std::string_view kRewind =
    "UPDATE kolve_imported_logs SET next_offset = ?, prefix_hash = ?, content_hash = ?"
    " WHERE run_id = ? AND next_offset = ?";

constexpr std::string_view kFinish = "UPDATE kolve_imported_logs SET result = ? WHERE run_id = ?";
constexpr std::string_view kForget = "DELETE FROM kolve_imported_logs WHERE run_id = ?";

std::vector<Data::AdoConnection::Value> OptionParams(const ImportKey& key) {
    return {key.report,   key.date,       key.webUrl,
            key.listName, key.rootFolder, std::to_string(key.type)};
}

std::vector<Data::AdoConnection::Value> OptionParams(const ImportKey& key, bool anyDate) {
    std::vector<Data::AdoConnection::Value> params = OptionParams(key);
    if (anyDate) {
        params.erase(params.begin() + 1);
    }
    return params;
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

// A row of kRecordColumns.
PastImport ToPast(const Data::AdoConnection::Row& row, LogIdentity identity) {
    PastImport past;
    past.runId = row[0].value_or("");
    if (row[1]) {
        past.result = static_cast<std::int32_t>(std::strtol(row[1]->c_str(), nullptr, 10));
    }
    past.nextOffset = ToCount(row[2]);
    past.rowsStored = ToCount(row[3]);
    past.prefixHash = std::strtoull(row[4].value_or("0").c_str(), nullptr, 16);
    past.importedAt = row[5].value_or("");
    if (row[6]) {
        past.number = std::strtoll(row[6]->c_str(), nullptr, 10);
    }
    past.date = row[7].value_or("");
    past.identity = std::move(identity);
    return past;
}

std::string NewRunId() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    return id;
}

}  // namespace

std::string ImportKey::LockName() const {
    std::string name = "kolve-import\x1f" + lockHash;
    for (const auto& v : OptionParams(*this)) {
        name += '\x1f';
        name += *v;
    }
    return name;
}

ImportKey MakeKey(std::string lockHash, const std::string& report, const std::string& date,
                  const std::string& webUrl, const std::string& listName,
                  const std::string& rootFolder, std::int32_t type) {
    std::string web = webUrl;
    if (!web.empty() && web.back() == '/') {
        web.pop_back();
    }
    return {std::move(lockHash), report, date, web, listName, rootFolder, type};
}

std::string PrintableName(const std::string& path) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(path.data());
    const std::size_t n = path.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        bool ok = len > 0 && i + len <= n && c != 0xC0 && c != 0xC1 && c < 0xF5;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
        }
        if (ok && c != 0) {
            out.append(path, i, len);
            i += len;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            ++i;
        }
    }
    return out;
}

ImportLedger::ImportLedger(std::string databasePath, std::chrono::milliseconds busyTimeout)
    : databasePath_(std::move(databasePath)), busyTimeout_(busyTimeout) {}

bool ImportLedger::Open() {
    if (connection_ && connection_->IsOpen()) {
        // Kept from an earlier import: a session the server ended since is
        // found by what already lies on its socket (no round trip) and
        // replaced. No lock is held between imports, so none is lost.
        if (connection_->Open()) {
            return true;
        }
        unreachable_ = connection_->LastError();
        connection_.reset();
        return false;
    }
    if (!Connect()) {
        return false;
    }
    try {
        Prepare();
    } catch (const Data::DataError&) {
        // Closed, so that the schema's lock goes with it.
        const bool server = connection_->IsPostgres();
        connection_.reset();
        // A server may have ended the session half-way (a pooler, an
        // administrator): every step of Prepare may run again, on a new
        // one. A file's failure would only come again, after another
        // busy timeout.
        if (!server) {
            throw;
        }
        if (!Connect()) {
            throw Data::DataError(unreachable_);
        }
        try {
            Prepare();
        } catch (const Data::DataError&) {
            connection_.reset();
            throw;
        }
    }
    return true;
}

bool ImportLedger::Connect() {
    connection_.emplace(databasePath_);
    connection_->SetBusyTimeout(busyTimeout_);
    if (turn_) {
        connection_->ShareWriteTurn(turn_);
    }
    unreachable_.clear();
    if (!connection_->Open()) {
        unreachable_ = connection_->LastError();
        connection_.reset();
        return false;
    }
    return true;
}

void ImportLedger::Prepare() {
    const bool server = connection_->IsPostgres();
    // Almost every run finds the table as it needs it: one look at the
    // catalogue, no lock and no DDL (a server's information_schema alone
    // took several milliseconds).
    const auto ready = connection_->Query(server ? kReadyOnServer : kReadyInFile);
    if (!ready.empty() && ready[0][0] && *ready[0][0] == kReadyCount) {
        return;
    }
    // Two importers that make or widen the table at once would both add the
    // same column: the check and the change go under one lock. Each change
    // is whole or not made, and each is made only when missing, so a change
    // cut short is made by the next try.
    connection_->Lock("kolve-import schema");
    connection_->Execute(kCreateTable);
    const auto columns =
        server ? connection_->Query(
                     "SELECT column_name FROM information_schema.columns WHERE table_name = "
                     "'kolve_imported_logs' AND table_schema = current_schema()")
               : connection_->Query("SELECT name FROM pragma_table_info('kolve_imported_logs')");
    for (const auto& column : kProgressColumns) {
        bool have = false;
        for (const auto& row : columns) {
            have = have || (row[0] && *row[0] == column[0]);
        }
        if (have) {
            continue;
        }
        std::string add = std::string("ALTER TABLE kolve_imported_logs ADD COLUMN ") + column[0] +
                          " " + column[1];
        if (std::string_view(column[0]) == "head_length") {
            // With the lengths it gives the records already there, in one
            // transaction: once the column is there, they are never given.
            add += "; ";
            add += kKnownHeadLengths;
            if (!server) {
                add = "BEGIN; " + add + "; COMMIT";  // a server's script is one already
            }
        }
        connection_->Execute(add);
    }
    connection_->Execute(kUniqueImport);
    connection_->Unlock("kolve-import schema");
}

template <typename Step>
void ImportLedger::Again(const Step& step) {
    try {
        step();
    } catch (const Data::DataError&) {
        // The session may be gone (a server that ended it): once more on a
        // new one. Its locks went with it; the offsets' checks do not.
        connection_.reset();
        if (!Open()) {
            throw Data::DataError(unreachable_);
        }
        step();
    }
}

// A session ended while it waited (a pooler, an idle timeout) waits anew.
bool ImportLedger::TryLock(const ImportKey& key) {
    bool taken = false;
    Again([&] { taken = connection_->TryLock(key.LockName()); });
    return taken;
}

void ImportLedger::Lock(const ImportKey& key) {
    Again([&] { connection_->Lock(key.LockName()); });
}

void ImportLedger::Unlock(const ImportKey& key) {
    if (!connection_) {
        return;  // its session went, and the lock with it
    }
    connection_->Unlock(key.LockName());
}

std::optional<LogIdentity> ImportLedger::IdentityOf(const std::string& path, std::uint64_t size) {
    FilePrefixHash head;
    const std::uint64_t length = std::min(size, kHeadBytes);
    if (!head.Open(path) || !head.HashTo(length)) {
        return std::nullopt;
    }
    return LogIdentity{HashText(head.Digest()), length};
}

std::optional<PastImport> ImportLedger::Latest(const ImportKey& key, const std::string& path,
                                               std::uint64_t size, bool anyDate) {
    const std::string options(anyDate ? kOptionsAnyDate : kOptions);
    const std::string now = std::to_string(std::min(size, kHeadBytes));
    std::vector<Data::AdoConnection::Value> params = OptionParams(key, anyDate);
    params.insert(params.begin(), now);
    std::vector<Data::AdoConnection::Row> lengths;
    Again([&] { lengths = connection_->Query(std::string(kHeadLengths) + options, params); });
    std::optional<PastImport> latest;
    for (const auto& lengthRow : lengths) {
        const std::uint64_t length = ToCount(lengthRow[0]);
        FilePrefixHash head;
        if (length > size || !head.Open(path) || !head.HashTo(length)) {
            continue;
        }
        const std::string hash = HashText(head.Digest());
        std::vector<Data::AdoConnection::Value> match = OptionParams(key, anyDate);
        match.insert(match.begin(), {hash, now, std::to_string(length)});
        const auto rows = connection_->Query(std::string(kRecordColumns) + std::string(kLatest) +
                                                 options + std::string(kLatestOrder),
                                             match);
        if (rows.empty()) {
            continue;
        }
        PastImport past = ToPast(rows[0], {hash, length});
        if (!latest || past.importedAt > latest->importedAt) {
            latest = std::move(past);
        }
    }
    return latest;
}

BegunImport ImportLedger::Begin(const ImportKey& key, const LogIdentity& identity,
                                const std::string& logName, std::int64_t number) {
    std::string runId = NewRunId();
    const std::string length = std::to_string(identity.headLength);
    std::vector<Data::AdoConnection::Value> params = OptionParams(key);
    params.insert(params.begin(), {PrintableName(logName), identity.headHash, length});
    params.push_back(Now());
    params.push_back(runId);
    params.push_back(HashText(Xxh64().Digest()));
    params.push_back(std::to_string(number));
    Xxh64 options;
    for (const auto& v : OptionParams(key)) {
        options.Update(v->data(), v->size());
        options.Update("\x1f", 1);
    }
    params.push_back(HashText(options.Digest()));
    connection_->Execute(kBegin, params);

    std::vector<Data::AdoConnection::Value> match = OptionParams(key);
    match.insert(match.begin(), {identity.headHash, length, std::to_string(number)});
    const auto rows = connection_->Query(
        std::string(kRecordColumns) + std::string(kNumbered) + std::string(kOptions), match);
    if (rows.empty()) {
        // Made and forgotten at once by another importer that could not
        // open the log.
        throw Data::DataError("the import's record went as it was made");
    }
    PastImport made = ToPast(rows[0], identity);
    if (made.runId == runId) {
        return {std::move(runId), std::nullopt};
    }
    return {made.runId, std::move(made)};
}

std::int64_t ImportLedger::NextNumber(const ImportKey& key, const LogIdentity& identity) {
    std::vector<Data::AdoConnection::Value> params = OptionParams(key);
    params.insert(params.begin(), {identity.headHash, std::to_string(identity.headLength)});
    const auto rows = connection_->Query(std::string(kNextNumber) + std::string(kOptions), params);
    return rows.empty() || !rows[0][0] ? 0 : std::strtoll(rows[0][0]->c_str(), nullptr, 10);
}

Data::AdoConnection::Statement ImportLedger::Progress(
    const std::string& runId, std::uint64_t expectedOffset, std::uint64_t nextOffset,
    std::uint64_t rowsStored, std::uint64_t prefixHash, const std::string& writer) {
    const std::string hash = HashText(prefixHash);
    return {std::string(kProgress),
            {std::to_string(nextOffset), std::to_string(nextOffset), std::to_string(rowsStored),
             std::to_string(rowsStored), hash, hash, writer, runId, std::to_string(expectedOffset)},
            /*mustChange=*/true};
}

std::optional<RecordPosition> ImportLedger::PositionOf(const std::string& runId) {
    std::vector<Data::AdoConnection::Row> rows;
    Again([&] { rows = connection_->Query(kPositionOf, {runId}); });
    if (rows.empty() || !rows[0][0]) {
        return std::nullopt;
    }
    return RecordPosition{ToCount(rows[0][0]), rows[0][1].value_or("")};
}

std::string ImportLedger::NewWriter() {
    return NewRunId();
}

void ImportLedger::Rewind(const std::string& runId, std::uint64_t from, std::uint64_t to,
                          std::uint64_t prefixHash) {
    const std::string hash = HashText(prefixHash);
    connection_->Execute(kRewind, {std::to_string(to), hash, hash, runId, std::to_string(from)});
}

void ImportLedger::Finish(const std::string& runId, std::int32_t result) {
    Again([&] { connection_->Execute(kFinish, {std::to_string(result), runId}); });
}

void ImportLedger::Forget(const std::string& runId) {
    connection_->Execute(kForget, {runId});
}

}  // namespace DUVEzo
