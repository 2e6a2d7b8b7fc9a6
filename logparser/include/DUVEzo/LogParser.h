// Imports one binary SharePoint usage-log file into a report table.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <DUVEzo/Export.h>
#include <Zorvat/Application/Data.h>

namespace DUVEzo {

// What Parse returns, as its signed result.
enum class ParseResult : std::int32_t {
    Done = 1,           // the whole log was walked
    Failed = 0,         // a failure was raised (after two messages)
    LogNotOpened = -1,  // missing, no access, not a regular file, locked
    LogTooLarge = -2,   // over the size limit, or its size unreadable
    LogEmpty = -3,
    LogNotMapped = -4,
    EntryTooLong = -10,  // the first malformed entry: its code
    NoCarriageReturn = -11,
    NoLineFeed = -12,
    LengthMismatch = -13,
    TableNotOpen = -14,  // the report table was not open at the first entry
    // Inside Import only: the log's bytes before its recorded offset are
    // not those recorded (another log, or this one rewritten).
    LogChanged = -20,
    // A stop was asked for (RequestStop) during the walk; the rows added
    // before it are stored, and an Import goes on after them next time.
    Stopped = -21,
};

constexpr std::int32_t ToCode(ParseResult result) {
    return static_cast<std::int32_t>(result);
}
// The result of a code Parse returned; a code it never returns is Failed.
KOLVE_PARSER_EXPORT ParseResult ToParseResult(std::int32_t code);
// -1..-4: nothing was read and the database was not touched.
constexpr bool LogWasNotOpened(ParseResult result) {
    return result == ParseResult::LogNotOpened || result == ParseResult::LogTooLarge ||
           result == ParseResult::LogEmpty || result == ParseResult::LogNotMapped;
}
// -10..-13: an entry failed its check; the rows before it are stored.
constexpr bool IsBadEntry(ParseResult result) {
    return result == ParseResult::EntryTooLong || result == ParseResult::NoCarriageReturn ||
           result == ParseResult::NoLineFeed || result == ParseResult::LengthMismatch;
}
// A sentence for the user: what the result means.
KOLVE_PARSER_EXPORT const char* Describe(ParseResult result);

// The eight arguments of one import, as Parse takes them.
struct ParseRequest {
    std::string ReportName;
    std::string filePath;
    std::string databasePath;
    std::string date;
    std::string webURL;
    std::string ListName;
    std::string RootFolderName;
    std::int32_t Type = 0;
};

// How Import treats a log that is recorded already, or being imported.
struct ImportSettings {
    bool force = false;  // a new import from the log's start, whatever is recorded
    bool wait = true;    // wait for another importer of the log, else skip it
    // Told before Import waits for another importer of the log.
    std::function<void()> onWait;
};

// What the last Import did, beyond its result.
struct ImportOutcome {
    std::int32_t result = 0;
    std::uint64_t rowsStored = 0;  // by this call, counted at their commits
    // Result 1, nothing added: a finished import of the log found nothing new.
    bool alreadyImported = false;
    // Result 1, nothing added: another importer had the log and wait was false.
    bool skippedBusy = false;
    // It went on where an earlier import had stored rowsBefore rows, up to
    // the byte resumedFrom; importedAt is when that one began (UTC). Not set
    // when it failed before walking from there (rowsBefore and the rest are).
    bool resumed = false;
    std::uint64_t resumedFrom = 0;
    std::uint64_t rowsBefore = 0;
    std::string importedAt;
    // Result 0: another import of the log stored a batch first; this one's
    // batch was rolled back and that one stores the rest.
    bool takenOver = false;
    // Result 0: the last batch's COMMIT went unanswered and the record could
    // not be read to tell whether it is stored: rowsStored are stored, and
    // rowsInDoubt more if it was committed.
    std::optional<std::uint64_t> rowsInDoubt;
    // Result 0, nothing stored: the record could not be read or written.
    std::string unrecorded;
    // The database could not be reached (why); Parse's result then.
    std::string unreachable;
    // Results -10..-13: the log's byte where the bad entry starts.
    std::uint64_t badEntryAt = 0;
    // ImportUnfinished, result 1: no import of the log with these options
    // (of any date) was recorded, or the latest reaches its end; nothing
    // was done.
    bool nothingUnfinished = false;
    // ImportUnfinished: the date its rows went in with, when that of the
    // unfinished import differs from the request's; with nothingUnfinished,
    // the date of a latest import that reached the log's end, when it
    // differs; else empty.
    std::string date;
};

class KOLVE_PARSER_EXPORT LogParser {
  public:
    // Shows one message to the user and returns when it was dismissed.
    using MessageHandler = std::function<void(std::string_view message)>;
    // Called as the walk goes on: bytes of the log done of the total, entries
    // seen, rows added. Optional; called every few thousand entries.
    using ProgressHandler = std::function<void(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                                               std::uint64_t entries, std::uint64_t rowsAdded)>;

    LogParser();   // Initializer::Initialize
    ~LogParser();  // Initializer::Terminate, unless Dispose ran
    LogParser(const LogParser&) = delete;
    LogParser& operator=(const LogParser&) = delete;
    void Dispose();  // Initializer::Terminate, once

    // Returns 1 done, 0 after a raised failure, -1..-4 log not opened or
    // mapped, -10..-13 first malformed entry, -14 report table not open.
    // Nothing is recorded: each call imports the whole log.
    std::int32_t Parse(const std::string& ReportName, const std::string& filePath,
                       const std::string& databasePath, const std::string& date,
                       const std::string& webURL, const std::string& ListName,
                       const std::string& RootFolderName, std::int32_t Type);
    std::int32_t Parse(const ParseRequest& request);

    // Parse exactly once: each batch is recorded with its rows in the table
    // kolve_imported_logs of the database, and a log imported before goes
    // on from the last whole entry stored, so only new entries are taken (a
    // finished log: result 1 and no row). A log is known by its first bytes,
    // wherever it lies. Never imports without the record (result 0 then,
    // nothing stored), except a Type outside 1..3, which stores nothing.
    std::int32_t Import(const ParseRequest& request, const ImportSettings& settings = {});
    // Import, but only a log whose latest recorded import with these
    // options, of any date, has not reached its end (a log renamed by a
    // rotation while nobody imported it, holding entries after its offset);
    // the rest goes in with that import's date. Any other log is left as it
    // is: result 1, nothing added, nothingUnfinished.
    std::int32_t ImportUnfinished(const ParseRequest& request, const ImportSettings& settings = {});
    const ImportOutcome& LastImport() const;

    // Asks the Parse or Import under way to end after the piece of the walk
    // it is at, as at a bad entry but with Stopped; from any thread, or from
    // the progress handler. A request while no call runs is dropped.
    void RequestStop();

    // Where messages go; by default each is one line on standard error.
    void SetMessageHandler(MessageHandler handler);
    void SetProgressHandler(ProgressHandler handler);
    // Parsers of one process that import into one SQLite file at once share
    // a turn, so their batches are written one at a time.
    void SetWriteTurn(std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn);
    // The farm topology file; empty means KOLVE_FARM_FILE, then none.
    void SetFarmFile(std::string path);
    // How long an import waits for an SQLite database another connection
    // holds locked (see AdoConnection::SetBusyTimeout); 30 s unless set.
    void SetBusyTimeout(std::chrono::milliseconds timeout);
    // Rows added by the last Parse call, or stored by the last Import.
    std::uint64_t RowsAdded() const;
    // Of the rows of the last call, those the database has stored (counted
    // at its commits).
    std::uint64_t RowsStored() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A file name as text for records and messages: bytes that are not UTF-8
// become \xNN.
KOLVE_PARSER_EXPORT std::string PrintableName(const std::string& path);

}  // namespace DUVEzo
