// The bookkeeping that keeps a log from being imported twice: the table
// kolve_imported_logs of the report database records every import with the
// log's size and content hash, its parameters, result and rows added.
//
// Only an import with result 1 counts as done; one that failed part-way can
// be run again (its rows so far stay, as Parse leaves them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ContentHash.h"

namespace KolveImport {

// What identifies one import of one log's content.
struct ImportKey {
    FileFingerprint content;
    std::string report;
    std::string date;
    std::string webUrl;  // without a trailing "/": Parse treats both alike
    std::string listName;
    std::string rootFolder;
    std::int32_t type = 0;
};

struct PastImport {
    std::int32_t result = 0;
    std::uint64_t rowsAdded = 0;
    std::string importedAt;  // when it started
    std::string logPath;
};

// What earlier runs left for a key.
struct ImportHistory {
    std::optional<PastImport> done;        // the first with result 1
    std::optional<PastImport> failed;      // the last with another result
    std::optional<PastImport> unfinished;  // the last that never got a result
};

class ImportGuard {
  public:
    explicit ImportGuard(std::string databasePath);

    // Nullopt when the database cannot be reached (Unreachable says why);
    // the import then fails in its own way. A failure of the database is
    // raised (DataError).
    std::optional<ImportHistory> Look(const ImportKey& key);
    // Records that an import starts; gives the run's id, nullopt when the
    // database cannot be reached.
    std::optional<std::string> Begin(const ImportKey& key, const std::string& logPath);
    // Gives the run its result and rows added; no result forgets the run (a
    // log that could not be opened was not imported). False when the
    // database cannot be reached.
    bool Finish(const std::string& runId, std::optional<std::int32_t> result,
                std::uint64_t rowsAdded);
    // Why the database could not be reached at the last call.
    const std::string& Unreachable() const { return unreachable_; }

  private:
    std::string databasePath_;
    std::string unreachable_;
};

ImportKey MakeKey(FileFingerprint content, const std::string& report, const std::string& date,
                  const std::string& webUrl, const std::string& listName,
                  const std::string& rootFolder, std::int32_t type);

}  // namespace KolveImport
