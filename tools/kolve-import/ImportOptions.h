// The command line of kolve-import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KolveImport {

struct ImportOptions {
    std::string report;
    std::vector<std::string> logs;  // --log values and positional paths, in order
    std::string database;
    std::string date;
    std::string webUrl;
    std::string listName;
    std::string rootFolder;
    std::int32_t type = 0;
    std::string farmFile;
    bool initDb = false;
    bool quiet = false;
    bool force = false;
    bool noWait = false;        // skip a log another importer is importing
    unsigned busyTimeout = 30;  // seconds to wait for a database another holds
    bool follow = false;        // one log or folder, imported as it is written until stopped
    bool help = false;
    bool version = false;
    unsigned jobs = 0;  // 0: the number of cores, at most the number of logs
};

struct ParsedOptions {
    std::optional<ImportOptions> options;  // set when the line is valid
    std::string error;                     // why it is not
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);

// At most about 200 bytes of an outside text, for a message (a UTF-8
// sequence is not cut).
std::string Clipped(std::string_view text);
std::string HelpText();

}  // namespace KolveImport
