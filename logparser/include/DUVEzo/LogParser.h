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
    // ParseFrom only: the log's bytes before the resume point are not those
    // recorded (another log, or this one rewritten); nothing was done.
    LogChanged = -20,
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

class KOLVE_PARSER_EXPORT LogParser {
  public:
    // Gives the statement that records progress; it runs in the transaction
    // that stores the rows it counts, so the record and the rows agree.
    using ProgressRecorder =
        std::function<std::optional<Zorvat::Application::Data::AdoConnection::Statement>(
            const StoredProgress& progress)>;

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
    std::int32_t Parse(const std::string& ReportName, const std::string& filePath,
                       const std::string& databasePath, const std::string& date,
                       const std::string& webURL, const std::string& ListName,
                       const std::string& RootFolderName, std::int32_t Type);

    // Parse, going on from a resume point: the entries before it are not
    // walked again, once the bytes before it are found unchanged (else
    // LogChanged). Each commit's progress goes to record; after the walk
    // (its end, or a bad entry) the final position is recorded too.
    std::int32_t ParseFrom(const ResumePoint& from, const ProgressRecorder& record,
                           const std::string& ReportName, const std::string& filePath,
                           const std::string& databasePath, const std::string& date,
                           const std::string& webURL, const std::string& ListName,
                           const std::string& RootFolderName, std::int32_t Type);

    // Where messages go; by default each is one line on standard error.
    void SetMessageHandler(MessageHandler handler);
    void SetProgressHandler(ProgressHandler handler);
    // Parsers of one process that import into one SQLite file at once share
    // a turn, so their batches are written one at a time.
    void SetWriteTurn(std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn);
    // The farm topology file; empty means KOLVE_FARM_FILE, then none.
    void SetFarmFile(std::string path);
    // How long the import waits for an SQLite database another connection
    // holds locked (see AdoConnection::SetBusyTimeout).
    void SetBusyTimeout(std::chrono::milliseconds timeout);
    // Rows added by the last Parse call.
    std::uint64_t RowsAdded() const;
    // Of those, the rows the database has stored (counted at its commits),
    // and how far into the log they reach.
    std::uint64_t RowsStored() const { return stored_.rowsStored; }
    const StoredProgress& Stored() const { return stored_; }

  private:
    std::int32_t Run(const ResumePoint& from, const ProgressRecorder* record,
                     const std::string& ReportName, const std::string& filePath,
                     const std::string& databasePath, const std::string& date,
                     const std::string& webURL, const std::string& ListName,
                     const std::string& RootFolderName, std::int32_t Type);
    StoredProgress stored_;
    MessageHandler message_;
    ProgressHandler progress_;
    std::string farmFile_;
    std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn_;
    std::uint64_t rowsAdded_ = 0;
    std::chrono::milliseconds busyTimeout_{30000};
    bool disposed_ = false;
};

}  // namespace DUVEzo
