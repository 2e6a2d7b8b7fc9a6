#include "ImportRun.h"

#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <DUVEzo/ContentHash.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DatabaseLabel.h"
#include "ImportGuard.h"
#include "ImportJobs.h"
#include "LogList.h"
#include "ProgressMeter.h"
#include "RunWarnings.h"

namespace KolveImport {
namespace {

namespace Data = Zorvat::Application::Data;

constexpr std::int32_t kDone = DUVEzo::ToCode(DUVEzo::ParseResult::Done);
constexpr std::int32_t kFailed = DUVEzo::ToCode(DUVEzo::ParseResult::Failed);

// Messages on standard error, one line each, never inside the progress line;
// whole lines even when several logs are imported at once.
class MessageLines {
  public:
    MessageLines(std::FILE* err, ProgressMeter& meter) : err_(err), meter_(meter) {}
    void Write(std::string_view text) {
        const std::lock_guard lock(mutex_);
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
    std::shared_ptr<Data::WriteTurn> turn;
    std::atomic<bool> unreachableReported{false};
};

bool CreateSchema(const std::string& database, std::chrono::milliseconds busyTimeout,
                  MessageLines& messages) {
    try {
        Data::Initializer::Initialize();
        struct Terminate {
            ~Terminate() { Data::Initializer::Terminate(); }
        } terminate;
        Data::AdoConnection connection(database);
        connection.SetBusyTimeout(busyTimeout);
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

// Why a log could not be opened, in the system's words.
std::string OpenFailure(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return "not a regular file";
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    return "it is locked by another process";
}

// The note of a log's output line: what became of its rows.
std::string NoteOf(std::int32_t result, std::uint64_t rowsAdded) {
    const DUVEzo::ParseResult r = DUVEzo::ToParseResult(result);
    if (DUVEzo::LogWasNotOpened(r)) {
        return std::string("not imported: ") + DUVEzo::Describe(r);
    }
    return std::to_string(rowsAdded) +
           (result == kDone ? " rows added" : " rows added before the failure are stored");
}

class FileImporter {
  public:
    FileImporter(const ImportOptions& options, RunShared& shared, ProgressMeter& meter)
        : options_(options),
          messages_(shared.messages),
          meter_(meter),
          guard_(options.database, std::chrono::seconds(options.busyTimeout)),
          unreachableReported_(shared.unreachableReported) {
        guard_.ShareWriteTurn(shared.turn);
        parser_.SetWriteTurn(shared.turn);
        parser_.SetMessageHandler([this](std::string_view text) { messages_.Write(text); });
        parser_.SetFarmFile(options.farmFile);
        parser_.SetBusyTimeout(std::chrono::seconds(options.busyTimeout));
        parser_.SetProgressHandler([this](std::uint64_t done, std::uint64_t total,
                                          std::uint64_t entries, std::uint64_t rows) {
            meter_.Update({done, total, entries, rows});
        });
    }

    FileOutcome Import(const std::string& path, const std::string& label) {
        const std::string name = PrintableName(path);
        std::optional<ImportKey> key = KeyOf(path);
        // Nothing is stored outside 1..3, so only then may the log be
        // checked without a record.
        const bool stores = options_.type >= 1 && options_.type <= 3;
        bool guarded = false;
        std::string unrecorded;
        if (key) {
            try {
                guarded = guard_.Open();
                if (!guarded) {
                    ReportUnreachable();
                }
            } catch (const std::exception& e) {
                unrecorded = e.what();
            }
        }
        FileOutcome outcome;
        if (!unrecorded.empty() && stores) {
            messages_.Write(name + ": not imported: the import cannot be recorded: " + unrecorded);
            outcome.note = "not imported: the import cannot be recorded";
            outcome.skipped = true;
            return outcome;
        }
        meter_.Start(label);
        if (!guarded) {
            // Parse fails on it in its own way (the log, or -14 when the
            // database cannot be reached: nothing is stored).
            outcome.result = parser_.Parse(options_.report, path, options_.database, options_.date,
                                           options_.webUrl, options_.listName, options_.rootFolder,
                                           options_.type);
        } else {
            try {
                outcome = Guarded(path, name, *key);
            } catch (const std::exception& e) {
                messages_.Write(name + ": the import's record failed: " + e.what());
                outcome.result = kFailed;
            }
        }
        meter_.Erase();
        outcome.rowsAdded = outcome.skipped ? 0 : parser_.RowsStored();
        if (outcome.note.empty()) {
            outcome.note = NoteOf(outcome.result, outcome.rowsAdded);
        }
        if (outcome.result != kDone) {
            Explain(path, name, outcome.result, outcome.rowsAdded);
        }
        return outcome;
    }

  private:
    // The options with the log's first bytes, which name its lock.
    std::optional<ImportKey> KeyOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return std::nullopt;
        }
        DUVEzo::FilePrefixHash head;
        const std::uint64_t length =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kLockBytes);
        if (!head.Open(path) || !head.HashTo(length)) {
            return std::nullopt;
        }
        return MakeKey(DUVEzo::HashText(head.Digest()), options_.report, options_.date,
                       options_.webUrl, options_.listName, options_.rootFolder, options_.type);
    }

    static std::uint64_t SizeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

    FileOutcome Guarded(const std::string& path, const std::string& name, const ImportKey& key) {
        if (!guard_.TryLock(key)) {
            if (options_.noWait) {
                messages_.Write(name + ": another importer is importing this log; skipped");
                FileOutcome busy;
                busy.result = kDone;
                busy.skipped = true;
                busy.note = "skipped: another importer is importing it";
                return busy;
            }
            messages_.Write(name + ": another importer is importing this log; waiting for it");
            guard_.Lock(key);
        }
        struct Unlock {
            ImportGuard& guard;
            const ImportKey& key;
            ~Unlock() {
                try {
                    guard.Unlock(key);
                } catch (...) {
                }
            }
        } unlock{guard_, key};

        // Sized once the lock is held: what the first importer left is what
        // this one takes.
        const std::uint64_t size = SizeOf(path);
        std::optional<PastImport> past;
        if (!options_.force) {
            past = guard_.Latest(key, path, size);
        }
        FileOutcome outcome;
        bool fresh = !past;
        auto begin = [&] {
            const std::optional<LogIdentity> identity = ImportGuard::IdentityOf(path, size);
            // A log that cannot be read has no identity; the parser says why.
            return guard_.Begin(key, identity.value_or(LogIdentity{}), path);
        };
        std::string runId = past ? past->runId : begin();
        std::uint64_t before = past ? past->rowsStored : 0;
        DUVEzo::ResumePoint from;
        if (past) {
            from = {past->nextOffset, past->prefixHash};
        }
        DUVEzo::LogParser::ProgressRecorder record = [&](const DUVEzo::StoredProgress& p) {
            return std::optional(ImportGuard::Progress(runId, parser_.Stored().nextOffset,
                                                       p.nextOffset, before + p.rowsStored,
                                                       p.prefixHash));
        };
        auto parse = [&] {
            return parser_.ParseFrom(from, record, options_.report, path, options_.database,
                                     options_.date, options_.webUrl, options_.listName,
                                     options_.rootFolder, options_.type);
        };
        outcome.result = parse();
        if (outcome.result == DUVEzo::ToCode(DUVEzo::ParseResult::LogChanged)) {
            // Same first bytes, other content: another log.
            fresh = true;
            runId = begin();
            before = 0;
            from = {};
            outcome.result = parse();
        } else if (past) {
            if (outcome.result == kDone && parser_.RowsStored() == 0 &&
                parser_.Stored().nextOffset == past->nextOffset && past->result == kDone) {
                messages_.Write(name + ": already imported on " + past->importedAt + " (" +
                                std::to_string(past->rowsStored) +
                                " rows); nothing added. Use --force to import it again.");
                outcome.skipped = true;
                outcome.note = "already imported, nothing added";
            } else if (!DUVEzo::LogWasNotOpened(DUVEzo::ToParseResult(outcome.result))) {
                messages_.Write(name + ": went on from byte " + std::to_string(past->nextOffset) +
                                " where the import of " + past->importedAt + " had stored " +
                                std::to_string(past->rowsStored) + " rows");
            }
        }
        if (DUVEzo::LogWasNotOpened(DUVEzo::ToParseResult(outcome.result))) {
            if (fresh) {
                guard_.Forget(runId);  // nothing was imported
            }
            return outcome;
        }
        if (outcome.result == kFailed && guard_.OffsetOf(runId) != parser_.Stored().nextOffset) {
            // A batch found the record moved on by another run: it was rolled
            // back, and that run stores the rest.
            messages_.Write(name + ": another import of this log is storing it");
            return outcome;
        }
        guard_.Finish(runId, outcome.result);
        return outcome;
    }

    void Explain(const std::string& path, const std::string& name, std::int32_t result,
                 std::uint64_t stored) {
        const DUVEzo::ParseResult r = DUVEzo::ToParseResult(result);
        std::string text = name + ": result " + std::to_string(result) + ": " + Describe(r);
        if (r == DUVEzo::ParseResult::LogNotOpened) {
            text += ": " + OpenFailure(path);
        } else if (r == DUVEzo::ParseResult::TableNotOpen) {
            text += " (" + DatabaseLabel(options_.database) + ", table " +
                    (options_.report == "List Visits" ? "tblList_Accessed_Items"
                                                      : "tblList_Hits_Summary") +
                    ")";
        }
        if (!DUVEzo::LogWasNotOpened(r)) {
            text += "; " + std::to_string(stored) + " rows added before the failure are stored";
        }
        messages_.Write(text);
    }

    // True when the database was already said to be unreachable.
    bool ReportUnreachable() {
        if (unreachableReported_.exchange(true)) {
            return true;
        }
        messages_.Write("cannot open the database " + DatabaseLabel(options_.database) + ": " +
                        guard_.Unreachable());
        return false;
    }

    const ImportOptions& options_;
    MessageLines& messages_;
    ProgressMeter& meter_;
    ImportGuard guard_;
    DUVEzo::LogParser parser_;
    std::atomic<bool>& unreachableReported_;
};

// The warnings, then what stops the run before it imports: the note each
// log's line then carries.
std::optional<std::string> SaidBeforeImport(const ImportOptions& options, MessageLines& messages) {
    for (const std::string& warning : RunWarnings(options)) {
        messages.Write("warning: " + warning);
    }
    if (const std::optional<std::string> problem = FarmFileProblem(FarmFileOf(options))) {
        messages.Write(*problem);
        return "not imported: the farm file cannot be read";
    }
    return std::nullopt;
}

}  // namespace

int RunImports(const ImportOptions& options, const RunStreams& streams) {
    ProgressMeter meter(streams.err, streams.errIsTerminal && !options.quiet);
    MessageLines messages(streams.err, meter);
    const LogList logs = ExpandLogs(options.logs);
    bool allDone = logs.errors.empty();
    for (const std::string& error : logs.errors) {
        messages.Write(error);
    }

    const std::optional<std::string> blocked = SaidBeforeImport(options, messages);
    const bool schemaReady =
        !blocked &&
        (!options.initDb ||
         CreateSchema(options.database, std::chrono::seconds(options.busyTimeout), messages));
    if (!schemaReady) {
        allDone = false;
    }

    RunShared shared(messages);
    const std::size_t count = logs.files.size();
    auto importOne = [&](FileImporter& importer, std::size_t i) {
        const std::string& path = logs.files[i];
        FileOutcome outcome;
        if (!schemaReady) {
            outcome.note = blocked.value_or("not imported: the report tables could not be created");
            return outcome;
        }
        std::string label = std::filesystem::path(path).filename().string();
        if (!logs.single) {
            label = "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + label;
        }
        try {
            outcome = importer.Import(path, label);
        } catch (const std::exception& e) {
            messages.Write(PrintableName(path) + ": " + e.what());
            outcome = {};
            outcome.note = "not imported: " + std::string(e.what());
        }
        return outcome;
    };
    auto report = [&](std::size_t i, const FileOutcome& outcome) {
        const std::string& path = logs.files[i];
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
    };

    const std::size_t jobs = JobCount(options.jobs, count);
    if (jobs > 1) {
        shared.turn = std::make_shared<Data::WriteTurn>();
    }
    if (jobs <= 1) {
        FileImporter importer(options, shared, meter);
        for (std::size_t i = 0; i < count; ++i) {
            report(i, importOne(importer, i));
        }
    } else {
        // Each worker imports whole logs over its own connections; the
        // results are written here, in the order of the logs, as each is
        // ready. Progress lines would interleave, so none is drawn.
        ProgressMeter quiet(streams.err, false);
        InOrder<FileOutcome> results(count);
        const std::vector<std::vector<std::size_t>> groups = SameLogGroups(logs.files);
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        workers.reserve(jobs);
        for (std::size_t w = 0; w < jobs; ++w) {
            workers.emplace_back([&] {
                std::optional<FileImporter> importer;
                std::string failure;
                try {
                    importer.emplace(options, shared, quiet);
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                for (std::size_t g = next++; g < groups.size(); g = next++) {
                    for (const std::size_t i : groups[g]) {
                        if (importer) {
                            results.Put(i, importOne(*importer, i));
                        } else {
                            FileOutcome outcome;
                            outcome.note = "not imported: " + failure;
                            results.Put(i, outcome);
                        }
                    }
                }
            });
        }
        for (std::size_t i = 0; i < count; ++i) {
            report(i, results.Take(i));
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    return allDone ? 0 : 1;
}

}  // namespace KolveImport
