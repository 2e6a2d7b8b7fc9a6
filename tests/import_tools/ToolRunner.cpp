/*
 * Starts command-line tools as child processes and hands back their exit status with the text they
 * wrote. Runs that are waited for go through Capture, which gives Spawn two files in a temporary
 * folder and reads them once the child has ended. Running instead returns at once, and its files
 * can be read while the tool works, until Stop or Wait collects the child. In both, status -1
 * stands for an end that was not a normal exit. The SQLite helpers at the end look into databases
 * directly, without a tool.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace import_tools_test {
namespace {

constexpr int kTimedOut = -2;

// Runs argv with standard output and error into files; a tool still running
// at the limit (when one is set) is killed.
int Spawn(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err,
          std::optional<std::chrono::milliseconds> limit = std::nullopt,
          const Streams& streams = {}) {
    using Output = Streams::Output;
    // The pointers borrow from argv, which must outlive the exec; execv finds the end of the list
    // by the null pointer.
    std::vector<char*> pointers;
    for (const std::string& a : argv) {
        pointers.push_back(const_cast<char*>(a.c_str()));
    }
    pointers.push_back(nullptr);
    // The reading end is closed before the fork, so neither process holds a reader and the tool's
    // first write meets a broken pipe.
    int unread[2] = {-1, -1};
    if (streams.out == Output::UnreadPipe) {
        if (pipe(unread) != 0) {
            throw std::runtime_error("pipe failed");
        }
        close(unread[0]);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        int o = -1;
        switch (streams.out) {
            case Output::Captured:
                o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                break;
            case Output::Closed:
                // A placeholder, so that the check and the dup2 calls below have a valid
                // descriptor; descriptor 1 itself is closed just before the exec.
                o = open("/dev/null", O_WRONLY);
                break;
            case Output::ReadOnly:
                o = open("/dev/null", O_RDONLY);
                break;
            case Output::Full:
                o = open("/dev/full", O_WRONLY);
                break;
            case Output::UnreadPipe:
                o = unread[1];
                break;
        }
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0) {
            // _exit skips the exit handlers and the stdio buffers copied from the test process,
            // which would otherwise run or be flushed twice. The caller sees an ordinary exit
            // status of 127.
            _exit(127);
        }
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        // If the test process itself began with a standard descriptor closed, open may have
        // returned 0, 1 or 2, and closing that would undo the setup.
        for (const int fd : {in, o, e}) {
            if (fd > 2) {
                close(fd);
            }
        }
        // The closing comes after every open and dup2, since a freed low number would be given to
        // the next file opened.
        if (streams.inputClosed) {
            close(0);
        }
        if (streams.out == Output::Closed) {
            close(1);
        }
        if (streams.errorClosed) {
            close(2);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (unread[1] >= 0) {
        close(unread[1]);
    }
    int status = 0;
    if (limit) {
        const auto end = std::chrono::steady_clock::now() + *limit;
        // With WNOHANG, 0 means still running. After the kill a second, blocking waitpid reaps the
        // child, so no zombie is left.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return kTimedOut;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        // A wait interrupted by a signal handler returns -1 and is begun again.
        while (waitpid(pid, &status, 0) < 0) {
        }
    }
    // Exit statuses lie in 0 to 255, so -1 for death by a signal and kTimedOut cannot be confused
    // with them.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both files are read before folder goes out of scope and takes them along. When standard output
// was not captured, no "out" file exists and the text is empty.
ToolResult Capture(const std::vector<std::string>& argv,
                   std::optional<std::chrono::milliseconds> limit = std::nullopt,
                   const Streams& streams = {}) {
    TempFolder folder;
    ToolResult result;
    result.status = Spawn(argv, fs::path(folder.Path()) / "out", fs::path(folder.Path()) / "err",
                          limit, streams);
    result.out = ReadFile(fs::path(folder.Path()) / "out");
    result.err = ReadFile(fs::path(folder.Path()) / "err");
    return result;
}

// Within single quotes the shell treats nothing as special except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'. An empty argument becomes ''
// and so stays an argument.
std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

}  // namespace

ToolResult RunToolWith(const Streams& streams, const std::string& name,
                       const std::vector<std::string>& args) {
    std::vector<std::string> argv{ToolPath(name).string()};
    if (!streams.limits.empty()) {
        // The words after the script become $0 and "$@", so tool path and arguments need no
        // quoting. exec puts the tool in the shell's process, keeping the limits, the pid to kill
        // and the exit status. If the limits command fails, the tool is not started and the
        // shell's status is returned.
        argv = {"/bin/sh", "-c", streams.limits + " && exec \"$0\" \"$@\"", argv.front()};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return Capture(argv, std::chrono::minutes(2), streams);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final line without a line end counts, and a final line end adds no empty line: "a\nb\n" and
// "a\nb" both give two lines.
std::vector<std::string> ToolResult::OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::uint64_t ToolResult::RowsSaid() const {
    std::uint64_t rows = 0;
    for (const std::string& line : OutLines()) {
        // "PATH<TAB>RESULT<TAB>NOTE"
        const std::string note = line.substr(line.rfind('\t') + 1);
        if (!note.empty() && std::isdigit(static_cast<unsigned char>(note[0]))) {
            // stoull stops at the first non-digit: notes "3 rows added" and "2 rows added" sum to
            // 5.
            rows += std::stoull(note);
        }
    }
    return rows;
}

std::string ToolResult::LastOutLine() const {
    const auto lines = OutLines();
    return lines.empty() ? "" : lines.back();
}

// Returns without waiting for the tool. The file names are fixed, so two runs alive at once need
// different folders.
Running::Running(const std::vector<std::string>& args, const std::string& folder, bool outputFull)
    : out_(folder + "/running.out"), err_(folder + "/running.err") {
    std::vector<std::string> argv{ToolPath("kolve-import").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // What an earlier run wrote there must not be taken for this one's.
    fs::remove(out_);
    fs::remove(err_);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        std::vector<char*> pointers;
        for (std::string& a : argv) {
            pointers.push_back(a.data());
        }
        pointers.push_back(nullptr);
        const int in = ::open("/dev/null", O_RDONLY);
        // With outputFull, running.out is never created and Out() stays empty.
        const int o = outputFull ? ::open("/dev/full", O_WRONLY)
                                 : ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0) {
            _exit(127);
        }
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // A test run in the background inherits SIGINT ignored, which the
        // tool would never see.
        for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
            ::signal(stop, SIG_DFL);
        }
        ::execv(pointers[0], pointers.data());
        _exit(127);
    }
}

Running::~Running() {
    // Wait sets pid_ to -1, so only a child not yet collected is killed here; a collected pid
    // could already belong to another process.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Must come before Wait: afterwards pid_ is -1, which kill takes as every process it may signal. A
// tool that ignores the signal is killed by Wait after 30 seconds.
ToolResult Running::Stop(int signal) {
    ::kill(pid_, signal);
    return Wait();
}

ToolResult Running::Wait() {
    using namespace std::chrono_literals;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            // Marks the forced end, which the test for status >= 0 below turns into -1.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
    ToolResult r;
    r.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out_);
    r.err = ReadFile(err_);
    return r;
}

std::string Running::Err() const {
    return ReadFile(err_);
}

std::string Running::Out() const {
    return ReadFile(out_);
}

// Searches both files from the start each time, so text written in several pieces is still found.
// The first look precedes the time check, so even a limit of zero looks once.
bool Running::Says(const std::string& text, std::chrono::milliseconds limit) const {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Err().find(text) == std::string::npos && Out().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

fs::path ToolPath(const std::string& name) {
    // An empty variable counts as unset, and the directory compiled in is used.
    const char* dir = std::getenv("KOLVE_BIN_DIR");
    return fs::path(dir != nullptr && *dir != 0 ? dir : IMPORT_TOOLS_BIN_DIR) / name;
}

ToolResult RunTool(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{ToolPath(name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // No limit is passed, so this waits as long as the tool runs.
    return Capture(argv);
}

ToolResult RunToolWithin(std::chrono::milliseconds limit, const std::string& name,
                         const std::vector<std::string>& args) {
    std::vector<std::string> argv{ToolPath(name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Capture(argv, limit);
}

ToolResult RunToolOnTerminal(const std::string& name, const std::vector<std::string>& args) {
    if (access("/usr/bin/script", X_OK) != 0) {
        // A default result has status -1, which tells callers that no terminal run took place.
        return {};
    }
    std::string command = ShellQuote(ToolPath(name).string());
    for (const std::string& a : args) {
        command += " " + ShellQuote(a);
    }
    // script takes the command as one string for a shell, hence the quoting. -e passes on the
    // tool's exit status, and /dev/null takes the typescript, since the output is captured from
    // script itself.
    return Capture({"/usr/bin/script", "-qec", command, "/dev/null"});
}

std::vector<std::string> SqliteColumn(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> values;
    // Read-only opening also keeps a missing database from being created. A failed open can still
    // leave a handle, which has to be closed.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database);
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close.
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(sql + ": " + error);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(st, 0);
        // The text is valid only until the next step and is copied here. NULL becomes "", the same
        // as an empty text.
        values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return values;
}

std::string RunSqliteScript(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    // Unlike SqliteColumn, this creates a missing database. A failing statement ends the script,
    // and earlier ones that were committed stay.
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return error;
}

long long SqliteCount(const std::string& database, const std::string& table) {
    try {
        // The count arrives as text, such as "12". A failed open or query throws and becomes -1,
        // so an empty table (0) differs from an unreadable one.
        return std::stoll(SqliteColumn(database, "SELECT count(*) FROM \"" + table + "\"").at(0));
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace import_tools_test
