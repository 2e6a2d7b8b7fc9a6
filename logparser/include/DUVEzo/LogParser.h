// Imports one binary SharePoint usage-log file into a report table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <DUVEzo/Export.h>

namespace DUVEzo {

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
