// Imports one binary SharePoint usage-log file into a report table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
};

constexpr std::int32_t ToCode(ParseResult result) {
    return static_cast<std::int32_t>(result);
}
// The result of a code Parse returned; a code it never returns is Failed.
ParseResult ToParseResult(std::int32_t code);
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
const char* Describe(ParseResult result);

class LogParser {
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
    std::int32_t Parse(const std::string& ReportName, const std::string& filePath,
                       const std::string& databasePath, const std::string& date,
                       const std::string& webURL, const std::string& ListName,
                       const std::string& RootFolderName, std::int32_t Type);

    // Where messages go; by default each is one line on standard error.
    void SetMessageHandler(MessageHandler handler);
    void SetProgressHandler(ProgressHandler handler);
    // The farm topology file; empty means KOLVE_FARM_FILE, then none.
    void SetFarmFile(std::string path);
    // Rows added by the last Parse call.
    std::uint64_t RowsAdded() const;

  private:
    MessageHandler message_;
    ProgressHandler progress_;
    std::string farmFile_;
    std::uint64_t rowsAdded_ = 0;
    bool disposed_ = false;
};

}  // namespace DUVEzo
