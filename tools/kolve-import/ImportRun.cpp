/*
 * Imports the logs of one run on one or more worker threads and writes their results in the order
 * of the logs. RunImports expands the names, does the checks and the schema before any worker
 * starts, then lets workers claim groups of logs and put each outcome into an InOrder slot. The
 * calling thread takes the slots in order, so it alone writes result lines and decides the exit
 * status. Each slot must be filled or given up on, or that thread would wait without end; this is
 * why failures become outcomes.
 */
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
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "DatabaseLabel.h"
#include "ImportJobs.h"
#include "LogImporter.h"
#include "LogList.h"
#include "ProgressMeter.h"
#include "ResultLines.h"
#include "RunStop.h"
#include "RunWarnings.h"

namespace KolveImport {
namespace {

namespace Data = Zorvat::Application::Data;

constexpr std::int32_t kDone = DUVEzo::ToCode(DUVEzo::ParseResult::Done);
constexpr std::int32_t kStopped = DUVEzo::ToCode(DUVEzo::ParseResult::Stopped);

}  // namespace

// A name as the several-logs output writes it: a tab or a line break in it
// would split its line, so control bytes and the backslash are C escapes.
std::string OutputName(const std::string& path) {
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Three octal digits are written each time, so a digit that follows in the name
                // cannot be read as part of the escape: byte 0x1B gives \033 and 0x7F gives \177.
                // Bytes from 0x80 pass unchanged, which keeps UTF-8 names readable; the unsigned
                // copy stops them from comparing as negative.
                if (u < 0x20 || u == 0x7F) {
                    const char octal[] = {'\\', static_cast<char>('0' + (u >> 6)),
                                          static_cast<char>('0' + ((u >> 3) & 7)),
                                          static_cast<char>('0' + (u & 7)), '\0'};
                    out += octal;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

bool CreateSchema(const std::string& database, std::chrono::milliseconds busyTimeout,
                  MessageLines& messages) {
    try {
        Data::Initializer::Initialize();
        // Declared before the connection and so destroyed after it: Terminate runs when the
        // connection is gone, on each return and also when an exception leaves the block.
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

// Warnings let the run go on. A returned text stops every import and becomes the note of each log.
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

int RunImports(const ImportOptions& options, const RunStreams& streams) {
    const LogList logs = ExpandLogs(options.logs);
    const std::size_t count = logs.files.size();
    // Declared before stop, whose callback uses it, so that it is destroyed after stop.
    InOrder<FileOutcome> results(count);
    // Before any thread, so that every thread has the signals blocked.
    RunStop stop([&results] { results.Wake(); });
    ProgressMeter meter(streams.err, streams.errIsTerminal && !options.quiet);
    MessageLines messages(streams.err, meter);
    ResultLines lines(streams.out, messages);
    bool allDone = logs.errors.empty();
    for (const std::string& error : logs.errors) {
        messages.Write(error);
    }

    const std::optional<std::string> blocked = SaidBeforeImport(options, messages);
    // A blocked run does not touch the database, even with --init-db. The workers still run, so
    // that each log gets its result line.
    const bool schemaReady =
        !blocked &&
        (!options.initDb ||
         CreateSchema(options.database, std::chrono::seconds(options.busyTimeout), messages));
    if (!schemaReady) {
        allDone = false;
    }

    RunShared shared(messages);
    // Runs on the worker threads. An exception that left a thread would end the process, so one
    // from an import becomes the outcome of that log and the worker goes on with the next.
    auto importOne = [&](LogImporter& importer, std::size_t i) {
        const std::string& path = logs.files[i];
        FileOutcome outcome;
        if (!schemaReady) {
            outcome.note = blocked.value_or("not imported: the report tables could not be created");
            return outcome;
        }
        if (stop.Asked()) {
            outcome.result = kStopped;
            outcome.note = "not imported: the run was stopped";
            return outcome;
        }
        std::string label = std::filesystem::path(path).filename().string();
        if (!logs.single) {
            label = "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + label;
        }
        try {
            outcome = importer.Import(path, label);
        } catch (const std::exception& e) {
            messages.Write(DUVEzo::PrintableName(path) + ": " + e.what());
            outcome = {};
            outcome.note = "not imported: " + std::string(e.what());
        }
        return outcome;
    };
    // Called from the loop over the slots on the calling thread alone, so allDone needs no lock.
    auto report = [&](std::size_t i, const FileOutcome& outcome) {
        const std::string& path = logs.files[i];
        if (outcome.result != kDone) {
            allDone = false;
        }
        lines.Write(logs.single ? std::to_string(outcome.result)
                                : OutputName(path) + "\t" + std::to_string(outcome.result) + "\t" +
                                      outcome.note);
        if (!options.quiet && !outcome.skipped && !outcome.explained) {
            messages.Write(path + ": result " + std::to_string(outcome.result) + ", " +
                           outcome.note);
        }
    };

    // Several jobs get copies of one log in one group, so that two workers do not import them at
    // once. A single job needs no such care and gets one group per log. With no logs, JobCount
    // still gives 1 and that worker finds nothing to do.
    const std::size_t jobs = JobCount(options.jobs, count);
    std::vector<std::vector<std::size_t>> groups;
    if (jobs > 1) {
        shared.turn = std::make_shared<Data::WriteTurn>();
        groups = SameLogGroups(logs.files);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            groups.push_back({i});
        }
    }
    // Each worker imports whole logs over its own connections; the results
    // are written here, in the order of the logs, as each is ready, so a
    // stop is answered here even while an import waits for a lock.
    // Progress lines of several jobs would interleave, so none is drawn.
    ProgressMeter quiet(streams.err, false);
    ProgressMeter& shown = jobs > 1 ? quiet : meter;
    std::atomic<std::size_t> next{0};
    std::mutex endMutex;
    std::condition_variable ended;
    std::size_t workersEnded = 0;
    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (std::size_t w = 0; w < jobs; ++w) {
        // A thread that cannot start (a low memory limit) leaves the logs to
        // the workers that did; with none, the run cannot go on.
        try {
            workers.emplace_back([&] {
                std::optional<LogImporter> importer;
                std::string failure;
                std::size_t current = 0;
                try {
                    importer.emplace(options, shared, shown);
                    importer->SetStopCheck([&stop] { return stop.Asked(); });
                    // current is captured by reference and is set before each import, so the flag
                    // lands on the slot of the log being imported.
                    importer->SetLockWait([&results, &current](bool waiting) {
                        results.SetWaiting(current, waiting);
                    });
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                // next++ hands each group to one worker. A worker without an importer claims
                // groups too and fills their slots with the reason.
                for (std::size_t g = next++; g < groups.size(); g = next++) {
                    for (const std::size_t i : groups[g]) {
                        current = i;
                        if (importer) {
                            results.Put(i, importOne(*importer, i));
                        } else {
                            FileOutcome outcome;
                            outcome.note = "not imported: " + failure;
                            results.Put(i, outcome);
                        }
                    }
                }
                // Destroyed before the worker is counted as ended, because the calling thread may
                // then leave through _Exit, which runs no destructors.
                importer.reset();
                const std::lock_guard lock(endMutex);
                ++workersEnded;
                ended.notify_all();
            });
        } catch (const std::system_error& e) {
            // Rethrown only while no thread exists: unwinding over a running std::thread would end
            // the process.
            if (workers.empty()) {
                throw;
            }
            messages.Write("only " + std::to_string(workers.size()) + " of " +
                           std::to_string(jobs) + " jobs could start: " + e.what());
            break;
        }
    }
    const std::size_t running = workers.size();
    // A log whose import waits for another importer when the stop comes is
    // left with nothing stored, and so are the logs its worker would take
    // after it.
    std::vector<bool> leftWaiting(count, false);
    std::size_t workersWaiting = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<FileOutcome> outcome;
        if (!leftWaiting[i]) {
            outcome = results.Take(i, [&stop] { return stop.Asked(); });
        }
        if (!outcome) {
            outcome.emplace();
            outcome->result = kStopped;
            outcome->note = leftWaiting[i] ? "not imported: the run was stopped"
                                           : "not imported: stopped while waiting for another "
                                             "importer";
            if (!leftWaiting[i]) {
                ++workersWaiting;
                // The worker stuck on log i will not reach the later logs of its group, nor any
                // later log if it is the only worker, so waiting for their slots would not end.
                // With one worker and five logs, a wait at index 2 marks 3 and 4.
                for (const std::vector<std::size_t>& group : groups) {
                    const bool itsGroup = std::find(group.begin(), group.end(), i) != group.end();
                    for (const std::size_t j : group) {
                        if (j > i && (itsGroup || running == 1)) {
                            leftWaiting[j] = true;
                        }
                    }
                }
            }
        }
        report(i, *outcome);
    }
    if (workersWaiting > 0) {
        // The others close their connections (and remove the lock file when
        // nobody else holds a lock in it). A worker still blocked in a lock
        // wait holds no lock and no transaction: the process ends without it.
        std::unique_lock lock(endMutex);
        // With 4 workers running and 1 given up on, this waits for 3 to end. If the stuck one has
        // ended as well by then, the normal joins follow.
        ended.wait(lock, [&] { return workersEnded + workersWaiting >= running; });
        if (workersEnded < running) {
            // _Exit flushes no buffers, so both streams are flushed first. Joining the blocked
            // worker instead could hang.
            streams.out.flush();
            std::fflush(streams.err);
            std::_Exit(128 + stop.Signal());
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // A stop decides the status even if every log was done: SIGTERM, 15, gives 143.
    if (stop.Asked()) {
        return 128 + stop.Signal();
    }
    return allDone && !lines.Failed() ? 0 : 1;
}

}  // namespace KolveImport
