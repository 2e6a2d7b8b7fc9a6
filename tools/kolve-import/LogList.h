// The log files a command line names: files as given, folders as their
// *.log files in name order.
#pragma once

#include <string>
#include <vector>

namespace KolveImport {

struct LogList {
    std::vector<std::string> files;
    std::vector<std::string> errors;  // folders that could not be read or held no log
    // One file named as such: the output is the result code alone.
    bool single = false;
};

LogList ExpandLogs(const std::vector<std::string>& paths);

}  // namespace KolveImport
