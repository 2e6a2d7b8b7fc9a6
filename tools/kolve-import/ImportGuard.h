// The bookkeeping that makes an import exactly-once: the table
// kolve_imported_logs of the report database holds, per import of a log,
// its parameters, the hash of the log's first bytes (its identity), and how
// far the import has stored: the offset of the next entry, the rows stored
// and the hash of the bytes before that offset. The parser updates the
// offset in the same transaction as the rows, so a later run goes on from
// there: after a kill, a full disk, or when the log has grown.
#pragma once

#include <Zorvat/Application/Data.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace KolveImport {

// What identifies the imports of one log with one set of options.
struct ImportKey {
    std::string headHash;  // of the log's first bytes (up to kHeadBytes)
    std::string report;
    std::string date;
    std::string webUrl;  // without a trailing "/": Parse treats both alike
    std::string listName;
    std::string rootFolder;
    std::int32_t type = 0;
    std::string LockName() const;
};

inline constexpr std::uint64_t kHeadBytes = 64 * 1024;

// The latest import of a key.
struct PastImport {
    std::string runId;
    std::optional<std::int32_t> result;  // none: it never finished
    std::uint64_t nextOffset = 0;
    std::uint64_t rowsStored = 0;
    std::uint64_t prefixHash = 0;
    std::string importedAt;
};

class ImportGuard {
  public:
    explicit ImportGuard(std::string databasePath);

    // Opens the bookkeeping connection (which holds the locks) and makes the
    // table when missing. False when the database cannot be reached
    // (Unreachable says why); a failure of the database is raised.
    bool Open();
    // One import of a key at a time, among all importers of the database.
    bool TryLock(const ImportKey& key);
    void Lock(const ImportKey& key);
    void Unlock(const ImportKey& key);

    std::optional<PastImport> Latest(const ImportKey& key);
    // Records that a new import starts; gives its run id.
    std::string Begin(const ImportKey& key, const std::string& logName);
    // The statement the parser runs with each commit.
    static Zorvat::Application::Data::AdoConnection::Statement Progress(const std::string& runId,
                                                                        std::uint64_t nextOffset,
                                                                        std::uint64_t rowsStored,
                                                                        std::uint64_t prefixHash);
    void Finish(const std::string& runId, std::int32_t result);
    void Forget(const std::string& runId);
    const std::string& Unreachable() const { return unreachable_; }
    // Set before Open: see AdoConnection::ShareWriteTurn.
    void ShareWriteTurn(std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn) {
        turn_ = std::move(turn);
    }

  private:
    std::string databasePath_;
    std::optional<Zorvat::Application::Data::AdoConnection> connection_;
    std::string unreachable_;
    std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn_;
};

ImportKey MakeKey(std::string headHash, const std::string& report, const std::string& date,
                  const std::string& webUrl, const std::string& listName,
                  const std::string& rootFolder, std::int32_t type);

// A file name as text for the record and messages: bytes that are not UTF-8
// become \xNN.
std::string PrintableName(const std::string& path);

}  // namespace KolveImport
