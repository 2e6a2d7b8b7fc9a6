// Runs the built command-line tools and reads what they leave behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "TempFolder.h"

namespace import_tools_test {

// Every visits row as one text, for comparing imports as multisets.
constexpr const char* kRowsQuery =
    "SELECT coalesce(\"SiteName\",'') || '|' || coalesce(\"ListName\",'') || '|' ||"
    " coalesce(\"Item URL\",'') || '|' || coalesce(\"Accessed By\",'') || '|' ||"
    " coalesce(\"Accessed Time\",'') FROM \"tblList_Accessed_Items\"";

struct ToolResult {
    int status = -1;  // exit status; -1 when the tool did not exit normally, -2 when it
                      // was killed at its time limit
    std::string out;
    std::string err;
    std::vector<std::string> OutLines() const;
    std::string LastOutLine() const;
    // The rows that the lines of a run of several logs say are stored ("N
    // rows added", "N rows added before the failure are stored"), summed.
    std::uint64_t RowsSaid() const;
};

// <KOLVE_BIN_DIR>/<name>.
std::filesystem::path ToolPath(const std::string& name);
// Runs the tool with standard input closed and its output captured.
ToolResult RunTool(const std::string& name, const std::vector<std::string>& args);

// How a run's standard streams are set up when they are not the usual ones
// (standard input /dev/null, output and error captured).
struct Streams {
    enum class Output {
        Captured,
        Closed,
        ReadOnly,    // /dev/null open for reading only
        Full,        // /dev/full
        UnreadPipe,  // a pipe whose reading end is closed
    };
    Output out = Output::Captured;
    bool inputClosed = false;
    bool errorClosed = false;
    // Shell commands run before the tool, as "LIMITS; exec TOOL ARGS" (ulimit).
    std::string limits;
};
ToolResult RunToolWith(const Streams& streams, const std::string& name,
                       const std::vector<std::string>& args);

// A file's whole bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The same, killed when it has not ended within the limit (status -2): for
// inputs that could make it wait for ever.
ToolResult RunToolWithin(std::chrono::milliseconds limit, const std::string& name,
                         const std::vector<std::string>& args);
// The same on a pseudo-terminal (through script(1)); out holds everything it
// wrote there. Status -1 when script(1) is not available.
ToolResult RunToolOnTerminal(const std::string& name, const std::vector<std::string>& args);

// A kolve-import run in the background, its output in files in folder (or
// standard output on /dev/full).
class Running {
  public:
    Running(const std::vector<std::string>& args, const std::string& folder,
            bool outputFull = false);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    // Sends the signal, then waits.
    ToolResult Stop(int signal);
    // What it said and its exit status; -1 when it did not exit of itself
    // within a generous limit.
    ToolResult Wait();
    std::string Err() const;
    std::string Out() const;
    // Whether text appeared on standard error (or output) within the limit.
    bool Says(const std::string& text, std::chrono::milliseconds limit) const;

  private:
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
};

// A fresh folder, removed with its contents at the end.
using TempFolder = kolve_test::TempFolder;

// Rows of an SQLite table, -1 when the table cannot be read.
long long SqliteCount(const std::string& database, const std::string& table);
// The first column of a query on an SQLite database.
std::vector<std::string> SqliteColumn(const std::string& database, const std::string& sql);
// Runs a script on an SQLite database; the engine's message, or "".
std::string RunSqliteScript(const std::string& database, const std::string& sql);

// A PostgreSQL database of its own on the server of KOLVE_PG_URI, dropped
// at the end; not Available() when no server is configured.
using PostgresDatabase = kolve_test::ScratchDatabase;

}  // namespace import_tools_test
