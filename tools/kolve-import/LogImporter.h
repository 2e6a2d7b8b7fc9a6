// One log through the parser's exactly-once Import, with the run's options:
// what every way of running kolve-import does per log (a list of logs, the
// jobs of a folder, a log followed as it is written).
#pragma once

#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ImportOptions.h"
#include "ProgressMeter.h"

namespace KolveImport {

// Messages on standard error, one line each, never inside the progress line;
// whole lines even when several logs are imported at once.
class MessageLines {
  public:
    MessageLines(std::FILE* err, ProgressMeter& meter) : err_(err), meter_(meter) {}
    void Write(std::string_view text);

  private:
    std::mutex mutex_;
    std::FILE* err_;
    ProgressMeter& meter_;
};

// What the importers of one run share.
struct RunShared {
    explicit RunShared(MessageLines& lines) : messages(lines) {}
    MessageLines& messages;
    // With several jobs: one writer at a time into an SQLite file (a server
    // ignores it).
    std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn;
    std::atomic<bool> unreachableReported{false};
};

// What became of one log.
struct FileOutcome {
    std::int32_t result = DUVEzo::ToCode(DUVEzo::ParseResult::Failed);
    std::uint64_t rowsAdded = 0;   // stored by this import, as counted at the commits
    bool skipped = false;          // nothing done: no summary line
    std::string note;              // for the log's output line
    std::uint64_t badEntryAt = 0;  // results -10..-13: where the bad entry starts
    bool leftAlone = false;        // only an unfinished import was asked for, and it had none
    // The date of the log's recorded import, when it is not the run's (see
    // LogParser::ImportUnfinished); else empty.
    std::string date;
    // Its result and rows were said in an explanation: no summary repeats it.
    bool explained = false;
};

// How LogImporter takes a log.
struct ImportWay {
    // Only a log whose recorded import has not reached its end is imported
    // (see LogParser::ImportUnfinished); any other is left alone.
    bool onlyUnfinished = false;
    // The date its rows go in with, when not the run's.
    std::string date;
};

// Imports logs one at a time with one parser (and so one connection to the
// ledger, which holds the lock of the log being imported). Import is the
// one-log import: the ledger's record, resume and lock, the messages that
// explain a result other than 1, and the outcome with the rows it stored.
class LogImporter {
  public:
    LogImporter(const ImportOptions& options, RunShared& shared, ProgressMeter& meter);

    // label names the log in the progress line.
    FileOutcome Import(const std::string& path, const std::string& label,
                       const ImportWay& way = {});

    // For a log imported again each time it grows: no "went on" or "already
    // imported" at every import, and a bad entry's or a stop's result left
    // to the caller to explain (the entry may not be wholly written yet).
    void ForLogsStillWritten() { stillWritten_ = true; }
    // Asked as an import goes on: true ends it after its piece of the walk,
    // its rows stored (result Stopped).
    void SetStopCheck(std::function<bool()> asked) { stopAsked_ = std::move(asked); }
    // Told true when an import starts to wait for another importer's lock,
    // false when it goes on or ends.
    void SetLockWait(std::function<void(bool)> waiting) { lockWait_ = std::move(waiting); }
    // stored: what the note says of the rows.
    void Explain(const std::string& path, const std::string& name, std::int32_t result,
                 const std::string& stored);

  private:
    void ReportUnreachable(const std::string& why);
    void LockWaitOver();

    const ImportOptions& options_;
    MessageLines& messages_;
    ProgressMeter& meter_;
    DUVEzo::LogParser parser_;
    std::atomic<bool>& unreachableReported_;
    bool stillWritten_ = false;
    std::function<bool()> stopAsked_;
    std::function<void(bool)> lockWait_;
    bool waiting_ = false;  // for the lock, since lockWait_ was told so
};

}  // namespace KolveImport
