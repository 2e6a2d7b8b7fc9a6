/*
 * Imports one log at a time through the parser and turns what the parser reports into messages on
 * standard error and a FileOutcome for the caller. The constructor wires the parser's callbacks to
 * the message lines and the progress meter; Import then builds the request, runs it, and reads
 * LastImport to choose the note, the flags and the messages. The progress callback also ends a
 * reported lock wait and passes on a stop request. Importers of one run share the message lines
 * and the flag that keeps an unreachable database from being reported more than once.
 */
#include "LogImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "DatabaseLabel.h"
#include "ImportOptions.h"

namespace KolveImport {
namespace {

constexpr std::int32_t kDone = DUVEzo::ToCode(DUVEzo::ParseResult::Done);

// Why a log could not be opened, in the system's words.
std::string OpenFailure(const std::string& path) {
    // This looks at the file afresh after the parser has failed on it, so the answer describes the
    // file as it is now. The kind is checked before opening, because opening a folder for reading
    // can succeed and would hide the real reason.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return "not a regular file";
    }
    // O_NONBLOCK keeps this from hanging if the path has become a FIFO with no writer since the
    // stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    // The open worked here although the parser's did not, so the file is present and readable, and
    // a lock is the cause given.
    return "it is locked by another process";
}

// The note of a log's output line: what became of its rows.
std::string NoteOf(std::int32_t result, std::uint64_t rowsAdded) {
    const DUVEzo::ParseResult r = DUVEzo::ToParseResult(result);
    if (DUVEzo::LogWasNotOpened(r)) {
        return std::string("not imported: ") + DUVEzo::Describe(r);
    }
    if (r == DUVEzo::ParseResult::Stopped) {
        return std::to_string(rowsAdded) + " rows added before the stop are stored";
    }
    return std::to_string(rowsAdded) +
           (result == kDone ? " rows added" : " rows added before the failure are stored");
}

}  // namespace

// Takes its own mutex first and the meter's inside Erase. The meter never calls back into the
// messages, so the two locks are always taken in this order; keep it so.
void MessageLines::Write(std::string_view text) {
    const std::lock_guard lock(mutex_);
    meter_.Erase();
    std::string line = "kolve-import: ";
    // Names and values of the user's own (a log, a database, a farm file)
    // reach the messages whole from many places; each run of them is cut here,
    // so no line echoes more than a couple of hundred bytes of one.
    std::string word;
    auto endWord = [&] {
        // The punctuation after a name stays, so the sentence still reads.
        std::size_t end = word.size();
        // For "usage.log:" the loop stops at 9 of 10 bytes: the name is clipped and the colon is
        // added after it.
        while (end > 0 && std::strchr(":;,.)'\"", word[end - 1]) != nullptr) {
            --end;
        }
        line += Clipped(std::string_view(word).substr(0, end));
        line += std::string_view(word).substr(end);
        word.clear();
    };
    for (char c : text) {
        // Each whitespace byte becomes one space, so a line break within the text cannot split the
        // message into two lines.
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            endWord();
            line += ' ';
        } else {
            word += c;
        }
    }
    endWord();
    line += '\n';
    std::fputs(line.c_str(), err_);
    std::fflush(err_);
}

// The parser's handlers capture this, and options are kept by reference. The importer must
// therefore stay where it was built, and the options must outlive it.
LogImporter::LogImporter(const ImportOptions& options, RunShared& shared, ProgressMeter& meter)
    : options_(options),
      messages_(shared.messages),
      meter_(meter),
      unreachableReported_(shared.unreachableReported) {
    parser_.SetWriteTurn(shared.turn);
    // The library announces a failure it caught, and a table it could not
    // open, with a line of its own; the failure's own line, and the result's
    // explanation, say it all to a user.
    parser_.SetMessageHandler([this](std::string_view text) {
        if (text != "In exception handler" && text != "in else 14") {
            messages_.Write(text);
        }
    });
    parser_.SetFarmFile(options.farmFile);
    parser_.SetBusyTimeout(std::chrono::seconds(options.busyTimeout));
    parser_.SetProgressHandler(
        [this](std::uint64_t done, std::uint64_t total, std::uint64_t entries, std::uint64_t rows) {
            meter_.Update({done, total, entries, rows});
            // Progress means the lock was obtained, so a wait reported earlier is over.
            LockWaitOver();
            if (stopAsked_ && stopAsked_()) {
                // This only asks: the parser ends the import itself, and its result then comes
                // back through Import in the usual way.
                parser_.RequestStop();
            }
        });
}

// The early returns are for logs from which nothing was imported: they set skipped and a note, and
// leave explained false. Their order matters, since each later check assumes that the earlier
// cases are ruled out.
FileOutcome LogImporter::Import(const std::string& path, const std::string& label,
                                const ImportWay& way) {
    const std::string name = DUVEzo::PrintableName(path);
    DUVEzo::ImportSettings settings;
    settings.force = options_.force;
    settings.wait = !options_.noWait;
    settings.onWait = [&] {
        messages_.Write(name + ": another importer is importing this log; waiting for it");
        if (lockWait_) {
            waiting_ = true;
            lockWait_(true);
        }
    };
    // The meter's clock starts before the parser runs, so time spent waiting for another importer
    // counts in the rate shown.
    meter_.Start(label);
    FileOutcome outcome;
    // The values are matched by position, so their order must follow the fields of ParseRequest. A
    // date in way takes precedence over the run's.
    const DUVEzo::ParseRequest request{
        options_.report,     path,
        options_.database,   way.date.empty() ? options_.date : way.date,
        options_.webUrl,     options_.listName,
        options_.rootFolder, options_.type};
    outcome.result = way.onlyUnfinished ? parser_.ImportUnfinished(request, settings)
                                        : parser_.Import(request, settings);
    // An import may end without any progress after its wait; without this call the caller would
    // still believe that it waits.
    LockWaitOver();
    meter_.Erase();
    const DUVEzo::ImportOutcome& done = parser_.LastImport();
    outcome.rowsAdded = done.rowsStored;
    outcome.badEntryAt = done.badEntryAt;
    outcome.date = done.date;
    // There is no return here: the message is about the whole run, and this log still gets its own
    // note and result below.
    if (!done.unreachable.empty()) {
        ReportUnreachable(done.unreachable);
    }
    if (!done.unrecorded.empty()) {
        outcome.note = "not imported: the import cannot be recorded";
        outcome.skipped = true;
        return outcome;
    }
    if (done.nothingUnfinished) {
        outcome.note = "nothing unfinished";
        outcome.skipped = true;
        outcome.leftAlone = true;
        return outcome;
    }
    if (done.skippedBusy) {
        messages_.Write(name + ": another importer is importing this log; skipped");
        outcome.note = "skipped: another importer is importing it";
        outcome.skipped = true;
        return outcome;
    }
    if (!done.date.empty()) {
        messages_.Write(name + ": its rest goes in with the date " + done.date +
                        " of its unfinished import");
    }
    if (done.alreadyImported) {
        if (!stillWritten_) {
            messages_.Write(name + ": already imported on " + done.importedAt + " (" +
                            std::to_string(done.rowsBefore) +
                            " rows); nothing added. Use --force to import it again.");
        }
        outcome.note = "already imported, nothing added";
        outcome.skipped = true;
        return outcome;
    }
    if (done.resumed && !stillWritten_) {
        messages_.Write(name + ": went on from byte " + std::to_string(done.resumedFrom) +
                        " where the import of " + done.importedAt + " had stored " +
                        std::to_string(done.rowsBefore) + " rows");
    }
    outcome.note = NoteOf(outcome.result, outcome.rowsAdded);
    // With 2000 rows counted and 500 in doubt, the note says at least 2000 rows stored, 2500 if
    // the last batch was committed. It replaces the plain count from NoteOf, and Explain repeats
    // it.
    if (done.rowsInDoubt) {
        // The server went with the last batch's answer, and could not be
        // asked again.
        outcome.note = "at least " + std::to_string(outcome.rowsAdded) + " rows stored, " +
                       std::to_string(outcome.rowsAdded + *done.rowsInDoubt) +
                       " if the last batch was committed";
    }
    const DUVEzo::ParseResult r = DUVEzo::ToParseResult(outcome.result);
    // For a log still being written, a bad entry or a stop is left to the caller, and explained
    // stays false. Other failures, such as a log that cannot be opened, are explained here in
    // either mode.
    if (outcome.result != kDone &&
        !(stillWritten_ && (DUVEzo::IsBadEntry(r) || r == DUVEzo::ParseResult::Stopped))) {
        Explain(path, name, outcome.result, outcome.note);
        outcome.explained = true;
    }
    return outcome;
}

// The byte of a bad entry comes from the parser's last import, so a caller that explains a result
// itself must do so before this importer takes another log. name is the printable form for the
// message, while path is the real one that OpenFailure needs.
void LogImporter::Explain(const std::string& path, const std::string& name, std::int32_t result,
                          const std::string& stored) {
    const DUVEzo::ParseResult r = DUVEzo::ToParseResult(result);
    std::string text = name + ": result " + std::to_string(result) + ": " + Describe(r);
    if (DUVEzo::IsBadEntry(r)) {
        text += " (the entry at byte " + std::to_string(parser_.LastImport().badEntryAt) + ")";
    }
    if (r == DUVEzo::ParseResult::LogNotOpened) {
        text += ": " + OpenFailure(path);
    } else if (r == DUVEzo::ParseResult::TableNotOpen) {
        text +=
            " (" + DatabaseLabel(options_.database) + ", table " +
            (options_.report == "List Visits" ? "tblList_Accessed_Items" : "tblList_Hits_Summary") +
            "; --init-db creates it)";
    }
    // For a log that was not opened, the note would only repeat the description already in the
    // text.
    if (!DUVEzo::LogWasNotOpened(r)) {
        text += "; " + stored;
    }
    messages_.Write(text);
}

// Called on every progress report, so waiting_ limits it to one false for each true. lockWait_
// needs no check, as waiting_ is set only when there is a handler.
void LogImporter::LockWaitOver() {
    if (waiting_) {
        waiting_ = false;
        lockWait_(false);
    }
}

void LogImporter::ReportUnreachable(const std::string& why) {
    // exchange sets the flag and gives its old value in one step, so of several importers failing
    // at the same moment just one writes the message.
    if (!unreachableReported_.exchange(true)) {
        messages_.Write("cannot open the database " + DatabaseLabel(options_.database) + ": " +
                        why);
    }
}

}  // namespace KolveImport
