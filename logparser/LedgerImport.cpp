// Import: Parse exactly once over the ledger. The log's short prefix and
// the options name the lock; under it the ledger finds the log's latest
// import by its identity and the walk goes on from its offset, each commit
// moving the offset on by a compare-and-set in the batch's transaction.
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "DUVEzo/ContentHash.h"
#include "DUVEzo/LogParser.h"
#include "ImportLedger.h"
#include "ParserState.h"
#include "RowFilter.h"
#include "UsageLogReader.h"

namespace DUVEzo {
namespace {

constexpr std::int32_t kDone = ToCode(ParseResult::Done);
constexpr std::int32_t kFailed = ToCode(ParseResult::Failed);

std::optional<std::uint64_t> SizeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

// The options with the log's first bytes, which name its lock; none for a
// path that is no regular file (the reader then says what it is).
std::optional<ImportKey> KeyOf(const ParseRequest& r) {
    const std::optional<std::uint64_t> size = SizeOf(r.filePath);
    FilePrefixHash head;
    if (!size || !head.Open(r.filePath) || !head.HashTo(std::min(*size, kLockBytes))) {
        return std::nullopt;
    }
    return MakeKey(HashText(head.Digest()), r.ReportName, r.date, r.webURL, r.ListName,
                   r.RootFolderName, r.Type);
}

// Where the entry that holds offset starts, when offset lies inside an
// entry the log now holds whole; none when offset is where an entry starts,
// or the walk from the start fails before it.
std::optional<ResumePoint> EntryAround(const std::string& path, std::uint64_t offset) {
    UsageLogReader reader;
    if (reader.OpenLog(path) != UsageLogReader::kOpened) {
        return std::nullopt;
    }
    UsageLogEntryView entry;
    std::uint64_t start = 0;
    while (reader.Position() < offset) {
        start = reader.Position();
        if (reader.NextEntry(entry) != UsageLogReader::kEntry) {
            return std::nullopt;
        }
    }
    const bool between = reader.Position() == offset;
    reader.CloseLog();
    FilePrefixHash prefix;
    if (between || !prefix.Open(path) || !prefix.HashTo(start)) {
        return std::nullopt;
    }
    return ResumePoint{start, prefix.Digest()};
}

}  // namespace

std::int32_t LogParser::Impl::Import(const ParseRequest& request, const ImportSettings& settings,
                                     bool onlyUnfinished) {
    const std::optional<ImportKey> key = KeyOf(request);
    if (!key) {
        return Run({}, nullptr, request);  // fails on the log, storing nothing
    }
    // Nothing is stored outside 1..3, so only then may the log be checked
    // without a record.
    const bool stores = request.Type >= 1 && request.Type <= 3;
    // A server starts a process for each session: the one for the rows
    // starts while the ledger's does its work, not after it.
    RowSessionReady();
    rowTable.reset();
    if (stores && Zorvat::Application::Data::ParseServerAddress(request.databasePath)) {
        if (!rowSession || rowSession->DatabasePath() != request.databasePath) {
            rowSession.reset();
            rowSession.emplace(request.databasePath);
            rowSession->SetBusyTimeout(busyTimeout);
        }
        try {
            rowOpening =
                std::jthread([this, query = std::string(TableOf(request.ReportName).Query)] {
                    OpenRowTable(query);
                });
        } catch (const std::system_error&) {
            // No thread to spare: the walk opens the session and table itself.
        }
    }
    bool reachable = false;
    try {
        if (!ledger || ledger->DatabasePath() != request.databasePath) {
            ledger.reset();
            ledger.emplace(request.databasePath, busyTimeout);
            ledger->ShareWriteTurn(turn);
        }
        reachable = ledger->Open();
    } catch (const std::exception& e) {
        ledger.reset();  // the next import looks at the table afresh
        if (stores) {
            lastImport.unrecorded = e.what();
            Show(PrintableName(request.filePath) +
                 ": not imported: the import cannot be recorded: " + e.what());
            return kFailed;
        }
    }
    if (!reachable) {
        // Parse fails on it in its own way (the log, or -14 when the
        // database cannot be reached: nothing is stored either way).
        if (ledger) {
            lastImport.unreachable = ledger->Unreachable();
        }
        const std::int32_t result = Run({}, nullptr, request);
        lastImport.rowsStored = stored.rowsStored;
        return result;
    }
    try {
        if (onlyUnfinished) {
            // The rest of a log goes in as its import began, whatever date
            // this request gives: a run under a new date would have made a
            // new import of the whole log, its rows again.
            const std::uint64_t size = SizeOf(request.filePath).value_or(0);
            const std::optional<PastImport> began =
                ledger->Latest(*key, request.filePath, size, /*anyDate=*/true);
            if (!began || began->nextOffset >= size) {
                lastImport.nothingUnfinished = true;
                if (began && began->date != request.date) {
                    lastImport.date = began->date;
                }
                return kDone;
            }
            if (began->date != request.date) {
                ParseRequest asBegun = request;
                asBegun.date = began->date;
                lastImport.date = began->date;
                return Recorded(
                    asBegun, settings,
                    MakeKey(key->lockHash, asBegun.ReportName, asBegun.date, asBegun.webURL,
                            asBegun.ListName, asBegun.RootFolderName, asBegun.Type),
                    true);
            }
        }
        return Recorded(request, settings, *key, onlyUnfinished);
    } catch (const std::exception& e) {
        Show(PrintableName(request.filePath) + ": the import's record failed: " + e.what());
        lastImport.rowsStored = stored.rowsStored;
        return kFailed;
    }
}

std::int32_t LogParser::Impl::Recorded(const ParseRequest& request, const ImportSettings& settings,
                                       const ImportKey& key, bool onlyUnfinished) {
    ImportLedger& book = *ledger;
    if (!book.TryLock(key)) {
        if (!settings.wait) {
            lastImport.skippedBusy = true;
            return kDone;
        }
        if (settings.onWait) {
            settings.onWait();
        }
        book.Lock(key);
    }
    struct Unlock {
        ImportLedger& book;
        const ImportKey& key;
        ~Unlock() {
            try {
                book.Unlock(key);
            } catch (...) {
            }
        }
    } unlock{book, key};

    // Sized once the lock is held: what another importer left is what this
    // one takes.
    const std::uint64_t size = SizeOf(request.filePath).value_or(0);
    std::optional<PastImport> past;
    if (!settings.force) {
        past = book.Latest(key, request.filePath, size);
    }
    if (onlyUnfinished && (!past || past->nextOffset >= size)) {
        lastImport.nothingUnfinished = true;
        return kDone;
    }
    bool fresh = true;
    std::string runId;
    std::uint64_t before = 0;
    ResumePoint from;
    // A new record after `replaced` (none: the first import, or a forced
    // one); an importer that lost its lock may have made it first, and then
    // this one goes on from that record.
    auto begin = [&](const std::optional<PastImport>& replaced) {
        // A log that cannot be read has no identity; the reader says why.
        const LogIdentity identity =
            ImportLedger::IdentityOf(request.filePath, size).value_or(LogIdentity{});
        const std::int64_t number = settings.force ? book.NextNumber(key, identity)
                                    : replaced && replaced->identity == identity
                                        ? replaced->number.value_or(-1) + 1
                                        : 0;
        BegunImport begun = book.Begin(key, identity, request.filePath, number);
        past = std::move(begun.first);
        fresh = !past;
        runId = std::move(begun.runId);
        before = past ? past->rowsStored : 0;
        from = past ? ResumePoint{past->nextOffset, past->prefixHash} : ResumePoint{};
    };
    if (past) {
        fresh = false;
        runId = past->runId;
        before = past->rowsStored;
        from = {past->nextOffset, past->prefixHash};
    } else {
        begin(std::nullopt);
    }
    // At a commit, stored is what the last one stored: the offset the
    // record must still hold.
    const std::string writer = ImportLedger::NewWriter();
    const ProgressRecorder record = [&](const StoredProgress& p) {
        return std::optional(ImportLedger::Progress(runId, stored.nextOffset, p.nextOffset,
                                                    before + p.rowsStored, p.prefixHash, writer));
    };
    std::int32_t result = Run(from, &record, request);
    if (result == ToCode(ParseResult::LogChanged)) {
        // Same first bytes, other content: another log.
        begin(past);
        result = Run(from, &record, request);
    } else if (past && IsBadEntry(ToParseResult(result)) && stored.rowsStored == 0 &&
               stored.nextOffset == past->nextOffset) {
        // An earlier version recorded the end of a half-written entry as the
        // place to go on: the entry is whole now, and goes in from its start.
        if (const std::optional<ResumePoint> around = EntryAround(request.filePath, from.offset)) {
            book.Rewind(runId, from.offset, around->offset, around->prefixHash);
            from = *around;
            result = Run(from, &record, request);
        }
    }
    if (LogWasNotOpened(ToParseResult(result))) {
        if (fresh) {
            book.Forget(runId);  // nothing was imported
        }
        return result;
    }
    // The record tells what the commits could not: whether a batch whose
    // COMMIT went unanswered is stored, and whether another run moved on.
    std::optional<RecordPosition> now;
    if (result != kDone || inFlight) {
        try {
            now = book.PositionOf(runId);
        } catch (const std::exception& e) {
            if (inFlight) {
                const std::uint64_t k = inFlight->rowsStored - stored.rowsStored;
                lastImport.rowsStored = stored.rowsStored;
                lastImport.rowsInDoubt = k;
                Show(PrintableName(request.filePath) + ": the last batch's fate is unknown (" +
                     e.what() + "): at least " + std::to_string(stored.rowsStored) +
                     " rows stored, " + std::to_string(stored.rowsStored + k) +
                     " if the last batch was committed");
                return kFailed;
            }
            throw;
        }
        if (inFlight && now && now->nextOffset == inFlight->nextOffset && now->writer == writer) {
            stored = *inFlight;  // committed: only its answer was lost
            inFlight.reset();
        }
    }
    lastImport.rowsStored = stored.rowsStored;
    if (past) {
        if (result == kDone && stored.rowsStored == 0 && stored.nextOffset == past->nextOffset &&
            past->result == kDone) {
            lastImport.alreadyImported = true;
        } else {
            // Not when it failed before its first entry (a farm file that
            // cannot be read): it did not go on from there.
            lastImport.resumed = walkBegan;
        }
        lastImport.resumedFrom = past->nextOffset;
        lastImport.rowsBefore = past->rowsStored;
        lastImport.importedAt = past->importedAt;
    }
    if (result == kFailed && (!now || now->nextOffset != stored.nextOffset)) {
        // A batch found the record moved on by another run, or gone: it was
        // rolled back, and that run stores the rest.
        lastImport.takenOver = true;
        Show(PrintableName(request.filePath) + ": another import of this log is storing it");
        return result;
    }
    book.Finish(runId, result);
    return result;
}

}  // namespace DUVEzo
