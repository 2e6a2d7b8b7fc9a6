// What a LogParser keeps between its calls, and the import run itself: the
// walk from a resume point with a recorder of each commit's progress, as
// Import drives it over the ledger.
#pragma once

#include <Zorvat/Application/Data.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DUVEzo/LogParser.h"
#include "ImportLedger.h"
#include "RowPipeline.h"

namespace DUVEzo {

// Where an earlier import of a log stopped, as its record says.
struct ResumePoint {
    std::uint64_t offset = 0;                          // where an entry starts, or the log's end
    std::uint64_t prefixHash = 0xef46db3751d8e999ull;  // XXH64 of the bytes before it
};

// What an import has stored: the rows of every entry before nextOffset.
struct StoredProgress {
    std::uint64_t nextOffset = 0;
    std::uint64_t rowsStored = 0;  // by this call
    std::uint64_t prefixHash = 0;  // XXH64 of the log's bytes before nextOffset
};

// Gives the statement that records progress; it runs in the transaction
// that stores the rows it counts, so the record and the rows agree.
using ProgressRecorder =
    std::function<std::optional<Zorvat::Application::Data::AdoConnection::Statement>(
        const StoredProgress& progress)>;

struct LogParser::Impl {
    MessageHandler message;
    ProgressHandler progress;
    std::string farmFile;
    std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn;
    std::chrono::milliseconds busyTimeout{30000};
    std::uint64_t rowsAdded = 0;
    std::uint64_t badEntryAt = 0;  // the last Run's bad entry, where it starts
    // The last Run came to its walk: the farm file read, the table open.
    bool walkBegan = false;
    std::atomic<bool> stopRequested{false};
    StoredProgress stored;
    // What the commit asked for last stores, until it is known stored: set
    // while a commit's answer is awaited, and left when none came.
    std::optional<StoredProgress> inFlight;
    bool disposed = false;
    bool lastWasImport = false;
    ImportOutcome lastImport;
    // The ledger's own connection, which holds the import's lock; kept
    // between imports into the same database.
    std::optional<ImportLedger> ledger;
    // The connection an import stores rows on, kept between imports into
    // the same server.
    std::optional<Zorvat::Application::Data::AdoConnection> rowSession;
    // The import's report table, opened on rowSession while the ledger's
    // session does its work (the catalogue look-up is a server's slowest
    // step of a start), for the Run that follows; the Run's own record set
    // after. Each Import begins without one.
    std::optional<Zorvat::Application::Data::AdoRecordset> rowTable;
    // Opens rowSession, a new one or the kept one, and rowTable, while the
    // ledger's session works; joined before anything else touches either.
    std::jthread rowOpening;
    void OpenRowTable(const std::string& query);
    // The last walk's chunks, for the next.
    std::vector<RowChunk> spareChunks;
    void RowSessionReady() {
        if (rowOpening.joinable()) {
            rowOpening.join();
        }
    }

    // Shows a message; nothing the host's handler throws gets out.
    void Show(std::string_view text) const;
    // The walk from a resume point: the entries before it are not walked
    // again, once the bytes before it are found unchanged (else
    // LogChanged). With a recorder, each commit's progress goes to it, and
    // after the walk (its end, or a bad entry) the final position too.
    std::int32_t Run(const ResumePoint& from, const ProgressRecorder* record,
                     const ParseRequest& request);
    // LogParser's Import and ImportUnfinished: the outcome set afresh.
    std::int32_t Imported(const ParseRequest& request, const ImportSettings& settings,
                          bool onlyUnfinished);
    // onlyUnfinished: see LogParser::ImportUnfinished.
    std::int32_t Import(const ParseRequest& request, const ImportSettings& settings,
                        bool onlyUnfinished);

  private:
    std::int32_t Recorded(const ParseRequest& request, const ImportSettings& settings,
                          const ImportKey& key, bool onlyUnfinished);
};

}  // namespace DUVEzo
