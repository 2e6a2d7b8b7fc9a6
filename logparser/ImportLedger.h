// The ledger that makes an import exactly-once: the table
// kolve_imported_logs of the report database holds, per import of a log,
// its parameters, the hash of the log's first bytes and their length (its
// identity), and how far the import has stored: the end of the last whole
// entry whose rows are stored, the rows stored and the hash of the bytes
// before that offset. Each batch moves the offset on in the transaction of
// its rows, by a compare-and-set, so a later run goes on from there: after a
// kill, a full disk, or when the log has grown.
#pragma once

#include <Zorvat/Application/Data.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace DUVEzo {

// The options of an import, and the log's first bytes that its lock is
// named by: every importer of one log with one set of options takes one lock,
// whatever the log's size when each looks at it.
struct ImportKey {
    std::string lockHash;  // of the log's first bytes (up to kLockBytes)
    std::string report;
    std::string date;
    std::string webUrl;  // without a trailing "/": Parse treats both alike
    std::string listName;
    std::string rootFolder;
    std::int32_t type = 0;
    std::string LockName() const;
};

// A log is known by the hash of its first min(size, kHeadBytes) bytes at its
// first import; that length is kept, so later runs hash the same bytes
// however the log has grown since.
inline constexpr std::uint64_t kHeadBytes = 64 * 1024;
// No entry is shorter: two logs that differ here are surely two logs.
inline constexpr std::uint64_t kLockBytes = 91;

struct LogIdentity {
    std::string headHash;
    std::uint64_t headLength = 0;
    bool operator==(const LogIdentity&) const = default;
};

// Where a record stands, and which run stored its last batch.
struct RecordPosition {
    std::uint64_t nextOffset = 0;
    std::string writer;
};

// The latest import of a key.
struct PastImport {
    std::string runId;
    std::optional<std::int32_t> result;  // none: it never finished
    std::uint64_t nextOffset = 0;
    std::uint64_t rowsStored = 0;
    std::uint64_t prefixHash = 0;
    std::string importedAt;
    LogIdentity identity;
    // Which import of the log with these options it is, from 0; none for
    // a record of an earlier version.
    std::optional<std::int64_t> number;
    std::string date;  // its rows' date
};

// What Begin found: the new record's run id, or the record another
// importer made for the same import first (only what it left is taken).
struct BegunImport {
    std::string runId;
    std::optional<PastImport> first;
};

class ImportLedger {
  public:
    ImportLedger(std::string databasePath, std::chrono::milliseconds busyTimeout);

    // Opens the bookkeeping connection (which holds the locks) and makes the
    // table when missing. False when the database cannot be reached
    // (Unreachable says why); a failure of the database is raised.
    bool Open();
    // One import of a key at a time, among all importers of the database.
    bool TryLock(const ImportKey& key);
    void Lock(const ImportKey& key);
    void Unlock(const ImportKey& key);

    // The latest import of this log with the key's options (with anyDate,
    // whatever its date): of the lengths its records were identified by,
    // each one the log now holds is hashed.
    std::optional<PastImport> Latest(const ImportKey& key, const std::string& path,
                                     std::uint64_t size, bool anyDate = false);
    // The identity a log gets at its first import.
    static std::optional<LogIdentity> IdentityOf(const std::string& path, std::uint64_t size);
    // Records that a new import starts, the number-th of the log with the
    // key's options. The identity and the number are unique in the table,
    // so of two importers that both found no record, one makes it and the
    // other is given it.
    BegunImport Begin(const ImportKey& key, const LogIdentity& identity, const std::string& logName,
                      std::int64_t number);
    // The number a new import of the log after every recorded one gets.
    std::int64_t NextNumber(const ImportKey& key, const LogIdentity& identity);
    // The statement the parser runs with each commit: it moves the import's
    // offset on from expectedOffset, and fails (so its batch is rolled back)
    // when the record holds another offset (another run stored a batch) or
    // is gone.
    // The writer names the run that stored the batch, so that a run whose
    // COMMIT went unanswered can tell its own batch from another's.
    static Zorvat::Application::Data::AdoConnection::Statement Progress(
        const std::string& runId, std::uint64_t expectedOffset, std::uint64_t nextOffset,
        std::uint64_t rowsStored, std::uint64_t prefixHash, const std::string& writer);
    // Where the record of a run stands now; none when it has none. Once more
    // on a new session when the ledger's was lost; raised when that fails.
    std::optional<RecordPosition> PositionOf(const std::string& runId);
    static std::string NewWriter();
    // Moves a record's offset back from `from` (left inside an entry by an
    // earlier version) to the start of that entry.
    void Rewind(const std::string& runId, std::uint64_t from, std::uint64_t to,
                std::uint64_t prefixHash);
    void Finish(const std::string& runId, std::int32_t result);
    void Forget(const std::string& runId);
    const std::string& Unreachable() const { return unreachable_; }
    const std::string& DatabasePath() const { return databasePath_; }
    // Set before Open: see AdoConnection::ShareWriteTurn.
    void ShareWriteTurn(std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn) {
        turn_ = std::move(turn);
    }

  private:
    bool Connect();
    // Makes or widens the table, as far as it is not yet.
    void Prepare();
    template <typename Step>
    void Again(const Step& step);
    std::string databasePath_;
    std::chrono::milliseconds busyTimeout_;
    std::optional<Zorvat::Application::Data::AdoConnection> connection_;
    std::string unreachable_;
    std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn_;
};

ImportKey MakeKey(std::string lockHash, const std::string& report, const std::string& date,
                  const std::string& webUrl, const std::string& listName,
                  const std::string& rootFolder, std::int32_t type);

}  // namespace DUVEzo
