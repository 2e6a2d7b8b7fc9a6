#include "ImportRun.h"

#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ContentHash.h"
#include "DatabaseLabel.h"
#include "ImportGuard.h"
#include "LogList.h"
#include "ProgressMeter.h"

namespace KolveImport {
namespace {

namespace Data = Zorvat::Application::Data;

constexpr std::int32_t kDone = DUVEzo::ToCode(DUVEzo::ParseResult::Done);
constexpr std::int32_t kFailed = DUVEzo::ToCode(DUVEzo::ParseResult::Failed);

// Messages on standard error, one line each, never inside the progress line.
class MessageLines {
  public:
    MessageLines(std::FILE* err, ProgressMeter& meter) : err_(err), meter_(meter) {}
    void Write(std::string_view text) {
        meter_.Erase();
        std::string line = "kolve-import: ";
        for (char c : text) {
            line += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
        }
        line += '\n';
        std::fputs(line.c_str(), err_);
        std::fflush(err_);
    }

  private:
    std::FILE* err_;
    ProgressMeter& meter_;
};

bool CreateSchema(const std::string& database, MessageLines& messages) {
    try {
        Data::Initializer::Initialize();
        struct Terminate {
            ~Terminate() { Data::Initializer::Terminate(); }
        } terminate;
        Data::AdoConnection connection(database);
        if (!connection.OpenOrCreate()) {
            messages.Write("cannot open the database " + DatabaseLabel(database) + ": " +
                           connection.LastError());
            return false;
        }
        Data::CreateReportSchema(connection);
        connection.Close();
        return true;
    } catch (const std::exception& e) {
        messages.Write("cannot create the report tables: " + std::string(e.what()));
        return false;
    }
}

struct FileOutcome {
    std::int32_t result = kFailed;
    std::uint64_t rowsAdded = 0;
    bool skipped = false;
    std::string note;
};

class FileImporter {
  public:
    FileImporter(const ImportOptions& options, MessageLines& messages, ProgressMeter& meter)
        : options_(options), messages_(messages), meter_(meter), guard_(options.database) {
        parser_.SetMessageHandler([this](std::string_view text) { messages_.Write(text); });
        parser_.SetFarmFile(options.farmFile);
        parser_.SetProgressHandler([this](std::uint64_t done, std::uint64_t total,
                                          std::uint64_t entries, std::uint64_t rows) {
            meter_.Update({done, total, entries, rows});
        });
    }

    FileOutcome Import(const std::string& path, const std::string& label) {
        std::optional<ImportKey> key;
        if (auto print = Fingerprint(path)) {
            key = MakeKey(*print, options_.report, options_.date, options_.webUrl,
                          options_.listName, options_.rootFolder, options_.type);
        }
        if (key && !options_.force) {
            if (auto skipped = CheckDone(*key, path)) {
                return *skipped;
            }
        }

        // Recorded before the walk, so that an import that is stopped part-way
        // leaves a trace of the rows it committed.
        const std::optional<std::string> runId = key ? BeginRecord(*key, path) : std::nullopt;
        meter_.Start(label);
        FileOutcome outcome;
        outcome.result =
            parser_.Parse(options_.report, path, options_.database, options_.date, options_.webUrl,
                          options_.listName, options_.rootFolder, options_.type);
        outcome.rowsAdded = parser_.RowsAdded();
        meter_.Erase();
        outcome.note = std::to_string(outcome.rowsAdded) + " rows added";
        if (runId) {
            FinishRecord(*runId, path, outcome);
        }
        return outcome;
    }

  private:
    std::optional<FileOutcome> CheckDone(const ImportKey& key, const std::string& path) {
        try {
            const std::optional<ImportHistory> history = guard_.Look(key);
            if (!history) {
                // Parse fails on it in its own way; say once why.
                ReportUnreachable();
                return std::nullopt;
            }
            if (history->done) {
                const PastImport& past = *history->done;
                messages_.Write(path + ": already imported on " + past.importedAt + " (" +
                                std::to_string(past.rowsAdded) +
                                " rows added); nothing added. Use --force to import it again.");
                FileOutcome outcome;
                outcome.result = kDone;
                outcome.skipped = true;
                outcome.note = "already imported, nothing added";
                return outcome;
            }
            if (history->unfinished) {
                messages_.Write(path + ": an earlier import, started on " +
                                history->unfinished->importedAt +
                                ", did not finish (it was stopped, or is still running); the "
                                "rows it stored are added again.");
            } else if (history->failed && history->failed->rowsAdded > 0) {
                messages_.Write(path + ": an earlier import ended with result " +
                                std::to_string(history->failed->result) + " after adding " +
                                std::to_string(history->failed->rowsAdded) +
                                " rows; those rows are added again.");
            }
        } catch (const std::exception& e) {
            messages_.Write("re-import guard unavailable, importing anyway: " +
                            std::string(e.what()));
        }
        return std::nullopt;
    }

    std::optional<std::string> BeginRecord(const ImportKey& key, const std::string& path) {
        try {
            std::optional<std::string> runId = guard_.Begin(key, path);
            if (!runId && !ReportUnreachable()) {
                messages_.Write(path + ": the import could not be recorded (database not open)");
            }
            return runId;
        } catch (const std::exception& e) {
            messages_.Write(path + ": the import could not be recorded: " + std::string(e.what()));
            return std::nullopt;
        }
    }

    void FinishRecord(const std::string& runId, const std::string& path,
                      const FileOutcome& outcome) {
        // A log that could not be opened was not imported: nothing to keep.
        const bool opened = !DUVEzo::LogWasNotOpened(DUVEzo::ToParseResult(outcome.result));
        try {
            if (!guard_.Finish(runId, opened ? std::optional(outcome.result) : std::nullopt,
                               outcome.rowsAdded)) {
                messages_.Write(path +
                                ": the result could not be recorded: " + guard_.Unreachable());
            }
        } catch (const std::exception& e) {
            messages_.Write(path + ": the result could not be recorded: " + std::string(e.what()));
        }
    }

    // True when the database was already said to be unreachable.
    bool ReportUnreachable() {
        if (unreachableReported_) {
            return true;
        }
        unreachableReported_ = true;
        messages_.Write("cannot open the database " + DatabaseLabel(options_.database) + ": " +
                        guard_.Unreachable());
        return false;
    }

    const ImportOptions& options_;
    MessageLines& messages_;
    ProgressMeter& meter_;
    ImportGuard guard_;
    DUVEzo::LogParser parser_;
    bool unreachableReported_ = false;
};

}  // namespace

int RunImports(const ImportOptions& options, const RunStreams& streams) {
    ProgressMeter meter(streams.err, streams.errIsTerminal && !options.quiet);
    MessageLines messages(streams.err, meter);
    const LogList logs = ExpandLogs(options.logs);
    bool allDone = logs.errors.empty();
    for (const std::string& error : logs.errors) {
        messages.Write(error);
    }

    const bool schemaReady = !options.initDb || CreateSchema(options.database, messages);
    if (!schemaReady) {
        allDone = false;
    }

    FileImporter importer(options, messages, meter);
    for (std::size_t i = 0; i < logs.files.size(); ++i) {
        const std::string& path = logs.files[i];
        FileOutcome outcome;
        if (schemaReady) {
            std::string label = std::filesystem::path(path).filename().string();
            if (!logs.single) {
                label = "[" + std::to_string(i + 1) + "/" + std::to_string(logs.files.size()) +
                        "] " + label;
            }
            outcome = importer.Import(path, label);
        } else {
            outcome.note = "not imported: the report tables could not be created";
        }
        if (outcome.result != kDone) {
            allDone = false;
        }
        if (logs.single) {
            streams.out << outcome.result << "\n";
        } else {
            streams.out << path << "\t" << outcome.result << "\t" << outcome.note << "\n";
        }
        streams.out.flush();
        if (!options.quiet && !outcome.skipped) {
            messages.Write(path + ": result " + std::to_string(outcome.result) + ", " +
                           outcome.note);
        }
    }
    return allDone ? 0 : 1;
}

}  // namespace KolveImport
