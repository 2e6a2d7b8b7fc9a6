#include "Follow.h"

#include <DUVEzo/LogParser.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FolderWatch.h"
#include "LogImporter.h"
#include "LogTail.h"
#include "ProgressMeter.h"
#include "ResultLines.h"
#include "RotatedName.h"
#include "StopSignals.h"

namespace KolveImport {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Writes that come together are imported together; a writer's burst costs
// one import, and a new entry waits at most this long before its import.
constexpr milliseconds kSettle{250};
// A failure that may pass (the database, a lock) is tried again, less
// often the longer it lasts.
constexpr milliseconds kFirstRetry{1000};
constexpr milliseconds kLastRetry{60000};

constexpr std::int32_t kDone = DUVEzo::ToCode(DUVEzo::ParseResult::Done);

// What is followed: a folder's *.log files, or one name in a folder.
struct Target {
    std::string folder;
    std::string name;  // empty: every *.log file
    bool Matches(std::string_view file) const {
        return name.empty() ? fs::path(file).extension() == ".log" : file == name;
    }
    // A followed log's name as a rotation leaves it (usage.log.1).
    bool Rotated(std::string_view file) const {
        return IsRotatedName(file, [this](std::string_view own) { return Matches(own); });
    }
};

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileId&) const = default;
};

std::optional<FileId> RegularFileId(const std::string& path, off_t* size = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    if (size != nullptr) {
        *size = st.st_size;
    }
    return FileId{st.st_dev, st.st_ino};
}

// A log is known by its file, not its name: renamed away by a rotation, it
// is still imported to its end under its new name.
struct FollowedLog {
    std::string name;
    std::optional<Clock::time_point> due;
    Clock::time_point lastEnd{};
    Clock::duration retry{};
    bool said = false;       // its first import has written its line
    bool abandoned = false;  // a bad entry: nothing after it can be imported
    // A file under a rotated name that no run followed (renamed while nobody
    // did, a copytruncate's copy): imported to its end, whenever found or
    // written, if its import is unfinished; then let go.
    bool once = false;
    // The date its rows go in with, known at its first import of the run:
    // that of its recorded import when one began under another date (the
    // service restarted on a later day), else the run's (empty).
    std::optional<std::string> date;
    bool dateSaid = false;  // that date was said, once
    // Its size at its last import: smaller since, it was cut back (a
    // copytruncate) and holds another log.
    std::uint64_t size = 0;
};

// What a run says: each log's output line and summary, and its messages.
struct Said {
    const ImportOptions& options;
    ResultLines& lines;
    MessageLines& messages;

    void Outcome(const std::string& path, const FileOutcome& outcome) const {
        lines.Write(OutputName(path) + "\t" + std::to_string(outcome.result) + "\t" + outcome.note);
        if (!options.quiet && !outcome.explained) {
            messages.Write(path + ": result " + std::to_string(outcome.result) + ", " +
                           outcome.note);
        }
    }
};

class Follower {
  public:
    Follower(const Target& target, LogImporter& importer, const Said& said)
        : target_(target), importer_(importer), said_(said) {}

    // Every file followed or to follow, imported at once (daily logs are
    // named by date: name order is time order).
    void LookAtAll() {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(target_.folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            names.push_back(it->path().filename().string());
        }
        const Clock::time_point now = Clock::now();
        for (const std::string& name : names) {
            Written(name, now);
        }
        for (auto& [id, log] : logs_) {
            Schedule(log, now);
        }
    }

    // False when the folder is gone.
    bool Take(const std::vector<FolderChange>& changes) {
        const Clock::time_point now = Clock::now();
        for (const FolderChange& change : changes) {
            switch (change.kind) {
                case FolderChange::Kind::Written:
                    Written(change.name, now + kSettle);
                    break;
                case FolderChange::Kind::Gone:
                    // Looked at once more: renamed within the folder, it is
                    // found under its new name by then; else forgotten.
                    for (auto& [id, log] : logs_) {
                        if (log.name == change.name) {
                            Schedule(log, now);
                        }
                    }
                    break;
                case FolderChange::Kind::Overflow:
                    LookAtAll();
                    break;
                case FolderChange::Kind::FolderGone:
                    return false;
            }
        }
        return true;
    }

    // Imports the logs that are due, in name order, until a stop is asked for.
    void ImportDue(StopSignals& stop) {
        const Clock::time_point now = Clock::now();
        ImportInNameOrder([&](const FollowedLog& log) { return log.due && *log.due <= now; },
                          &stop);
    }

    // At a stop: what was written to the logs already taken up, without
    // waiting; a log not yet taken up waits for the next run.
    void ImportWritten() {
        ImportInNameOrder(
            [](const FollowedLog& log) {
                return log.due && log.said && log.retry == Clock::duration{};
            },
            nullptr);
    }

    // How long nothing is due: -1 for ever, else milliseconds for poll.
    int Timeout() const {
        std::optional<Clock::time_point> next;
        for (const auto& [id, log] : logs_) {
            if (log.due && (!next || *log.due < *next)) {
                next = log.due;
            }
        }
        if (!next) {
            return -1;
        }
        const auto wait = std::chrono::ceil<milliseconds>(*next - Clock::now()).count();
        return static_cast<int>(std::clamp<decltype(wait)>(wait, 0, kLastRetry.count()));
    }

  private:
    using Logs = std::map<FileId, FollowedLog>;

    template <typename Wanted>
    void ImportInNameOrder(const Wanted& wanted, StopSignals* stop) {
        std::vector<Logs::iterator> chosen;
        for (auto it = logs_.begin(); it != logs_.end(); ++it) {
            if (wanted(it->second)) {
                chosen.push_back(it);
            }
        }
        std::sort(chosen.begin(), chosen.end(),
                  [](const auto& a, const auto& b) { return a->second.name < b->second.name; });
        for (const Logs::iterator it : chosen) {
            if (stop != nullptr && stop->Requested()) {
                return;
            }
            ImportNow(it);
        }
    }

    void ImportNow(Logs::iterator it) {
        FollowedLog& log = it->second;
        log.due.reset();
        const std::string path = (fs::path(target_.folder) / log.name).string();
        off_t size = 0;
        if (RegularFileId(path, &size) != it->first) {
            logs_.erase(it);  // gone, or another file has its name
            return;
        }
        if (static_cast<std::uint64_t>(size) < log.size) {
            CutBack(log);
        }
        log.size = static_cast<std::uint64_t>(size);
        if (size > 0 && !log.abandoned) {
            ImportOne(path, log);
        }
        // Imported to its end: let go. One with a bad entry is kept, given
        // up, so that its later writes are not told of again and again.
        if (log.once && !log.due && !log.abandoned) {
            logs_.erase(it);
        }
    }

    // A file under a followed log's rotated name that no run follows (one
    // renamed while nobody followed, a copy that copytruncate writes) is
    // taken up too, whenever it is found or written: imported to its end if
    // its import is unfinished, then let go.
    void Written(const std::string& name, Clock::time_point when) {
        const std::optional<FileId> id = RegularFileId((fs::path(target_.folder) / name).string());
        if (!id) {
            return;
        }
        auto it = logs_.find(*id);
        if (it == logs_.end()) {
            const bool rotated = !target_.Matches(name) && target_.Rotated(name);
            if (!target_.Matches(name) && !rotated) {
                return;
            }
            it = logs_.emplace(*id, FollowedLog{}).first;
            it->second.once = rotated;
        }
        it->second.name = name;
        Schedule(it->second, when);
    }

    static void Schedule(FollowedLog& log, Clock::time_point when) {
        // Not again at once after an import: its writes since are gathered.
        when = std::max(when, log.lastEnd + kSettle);
        if (!log.due || when < *log.due) {
            log.due = when;
        }
    }

    void ImportOne(const std::string& path, FollowedLog& log) {
        FileOutcome outcome;
        try {
            outcome = ImportAsBegun(path, log);
        } catch (const std::exception& e) {
            said_.messages.Write(DUVEzo::PrintableName(path) + ": " + e.what());
            outcome.note = "not imported: " + std::string(e.what());
        }
        log.lastEnd = Clock::now();
        if (outcome.leftAlone) {
            return;  // not a log of this run's: nothing is said of it
        }
        const DUVEzo::ParseResult result = DUVEzo::ToParseResult(outcome.result);
        // Not a failure while the log is written: taken once whole (the
        // write that ends it, or came since, brings the import back).
        const bool stillWritten =
            DUVEzo::IsBadEntry(result) && EntryCutShort(path, outcome.badEntryAt, outcome.result);
        // Nor a log cut back under the walk (a copytruncate): what the file
        // holds now is another log, taken from its start.
        const bool cut =
            DUVEzo::IsBadEntry(result) && !stillWritten && LogEndsBy(path, outcome.badEntryAt);
        if (cut) {
            CutBack(log);
            Schedule(log, Clock::now());
        }
        if (stillWritten || cut) {
            outcome.result = kDone;
            outcome.note = std::to_string(outcome.rowsAdded) + " rows added";
        }
        if (result == DUVEzo::ParseResult::Stopped) {
            outcome.note =
                std::to_string(outcome.rowsAdded) + " rows added before the stop are stored";
        }
        const bool failed = outcome.result != kDone && result != DUVEzo::ParseResult::Stopped;
        if (failed && DUVEzo::IsBadEntry(result)) {
            importer_.Explain(path, DUVEzo::PrintableName(path), outcome.result, outcome.note);
            outcome.explained = true;
        }
        if (outcome.result != kDone || !log.said || outcome.rowsAdded > 0) {
            said_.Outcome(path, outcome);
            log.said = true;
        }
        if (!failed) {
            log.retry = {};
        } else if (DUVEzo::IsBadEntry(result) || result == DUVEzo::ParseResult::LogTooLarge) {
            log.abandoned = true;
            said_.messages.Write(DUVEzo::PrintableName(path) + ": not followed further: " +
                                 (DUVEzo::IsBadEntry(result)
                                      ? "nothing after its bad entry can be imported"
                                      : "it is too large"));
        } else {
            log.retry = std::clamp<Clock::duration>(2 * log.retry, kFirstRetry, kLastRetry);
            log.due = log.lastEnd + log.retry;
        }
    }

    // A log goes on with the date its import began with: under the run's
    // date it would be a new import of the whole log, its rows again.
    FileOutcome ImportAsBegun(const std::string& path, FollowedLog& log) {
        const std::string label = fs::path(path).filename().string();
        if (log.once || log.date) {
            FileOutcome outcome = importer_.Import(path, label, {log.once, log.date.value_or("")});
            if (!log.once && !log.date->empty() && outcome.rowsAdded > 0 && !log.dateSaid) {
                said_.messages.Write(DUVEzo::PrintableName(path) +
                                     ": its rows go in with the date " + *log.date +
                                     " its import began with");
                log.dateSaid = true;
            }
            return outcome;
        }
        FileOutcome outcome = importer_.Import(path, label, {true, ""});
        // Known once the record was read; else asked again next time.
        if (outcome.leftAlone || outcome.result == kDone || outcome.rowsAdded > 0 ||
            !outcome.date.empty()) {
            log.date = outcome.date;
            // The importer said it when it took the rest.
            log.dateSaid = !outcome.leftAlone && !outcome.date.empty();
        }
        if (!outcome.leftAlone) {
            return outcome;
        }
        if (outcome.date.empty()) {
            return importer_.Import(path, label);  // no import of another date
        }
        // Imported to its end under that date: nothing new yet.
        outcome.leftAlone = false;
        outcome.result = kDone;
        outcome.note = "already imported, nothing added";
        return outcome;
    }

    // Cut back: what it holds now is a log of its own, imported under the
    // date its import begins with.
    static void CutBack(FollowedLog& log) {
        log.date.reset();
        log.dateSaid = false;
        log.abandoned = false;
    }

    Target target_;
    LogImporter& importer_;
    const Said& said_;
    Logs logs_;
};

}  // namespace

int FollowImports(const ImportOptions& options, const RunStreams& streams) {
    // Before the importer starts any thread, so every thread has them blocked.
    StopSignals stop;
    ProgressMeter meter(streams.err, streams.errIsTerminal && !options.quiet);
    MessageLines messages(streams.err, meter);
    RunShared shared(messages);
    LogImporter importer(options, shared, meter);
    importer.ForLogsStillWritten();
    ResultLines lines(streams.out, messages);
    const Said said{options, lines, messages};
    Target target;
    const std::string& given = options.logs.front();
    std::error_code ec;
    if (fs::is_directory(given, ec)) {
        target.folder = given;
    } else {
        const fs::path path(given);
        target.folder = path.has_parent_path() ? path.parent_path().string() : ".";
        target.name = path.filename().string();
        if (target.name.empty()) {
            messages.Write("cannot follow " + given + ": no such folder");
            return 1;
        }
    }
    if (SaidBeforeImport(options, messages) ||
        (options.initDb &&
         !CreateSchema(options.database, std::chrono::seconds(options.busyTimeout), messages))) {
        return 1;
    }
    std::optional<FolderWatch> watch;
    try {
        // Watched before the first look, so nothing written in between is missed.
        watch.emplace(target.folder);
    } catch (const std::system_error& e) {
        messages.Write(e.what());
        return 1;
    }
    if (!target.name.empty() && !fs::exists(given, ec)) {
        messages.Write(DUVEzo::PrintableName(given) + " does not exist yet; waiting for it");
    }
    // A stop ends a long import (the first of a large log) at its next piece.
    importer.SetStopCheck([&stop] { return stop.Requested(); });
    Follower follower(target, importer, said);
    follower.LookAtAll();
    std::vector<FolderChange> changes;
    for (;;) {
        follower.ImportDue(stop);
        // Asked for during an import, the signal is read already: poll
        // would not see it.
        if (stop.Requested()) {
            break;
        }
        std::array<pollfd, 2> waits = {pollfd{watch->Descriptor(), POLLIN, 0},
                                       pollfd{stop.Descriptor(), POLLIN, 0}};
        if (::poll(waits.data(), waits.size(), follower.Timeout()) < 0 && errno != EINTR) {
            messages.Write(std::string("cannot wait for changes: ") + std::strerror(errno));
            return 1;
        }
        watch->Read(changes);
        if (!follower.Take(changes)) {
            messages.Write("the folder " + target.folder + " is gone; nothing more to follow");
            return 1;
        }
    }
    watch->Read(changes);
    follower.Take(changes);
    follower.ImportWritten();
    return lines.Failed() ? 1 : 0;
}

}  // namespace KolveImport
