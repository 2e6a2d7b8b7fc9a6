// Runs the built command-line tools and reads what they leave behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace import_tools_test {

struct ToolResult {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
    std::vector<std::string> OutLines() const;
    std::string LastOutLine() const;
};

// <KOLVE_BIN_DIR>/<name>.
std::filesystem::path ToolPath(const std::string& name);
// Runs the tool with standard input closed and its output captured.
ToolResult RunTool(const std::string& name, const std::vector<std::string>& args);
// The same on a pseudo-terminal (through script(1)); out holds everything it
// wrote there. Status -1 when script(1) is not available.
ToolResult RunToolOnTerminal(const std::string& name, const std::vector<std::string>& args);

// A fresh folder, removed with its contents at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Rows of an SQLite table, -1 when the table cannot be read.
long long SqliteCount(const std::string& database, const std::string& table);
// The first column of a query on an SQLite database.
std::vector<std::string> SqliteColumn(const std::string& database, const std::string& sql);

// A PostgreSQL database of its own on the server of KOLVE_PG_URI, dropped
// at the end. Uri() is empty when no server is configured.
class PostgresDatabase {
  public:
    PostgresDatabase();
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;
    const std::string& Uri() const { return uri_; }
    long long Count(const std::string& table) const;

  private:
    std::string adminUri_;
    std::string name_;
    std::string uri_;
};

}  // namespace import_tools_test
