/*
 * Turns the paths of the command line into the logs to import, keeping their order and putting a
 * folder's *.log files in its place. A folder that fails is noted as an error text and does not
 * stop the others.
 */
#include "LogList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace KolveImport {

namespace fs = std::filesystem;

LogList ExpandLogs(const std::vector<std::string>& paths) {
    LogList list;
    for (const std::string& path : paths) {
        std::error_code ec;
        // With an error code this is false for a missing path too, which therefore stays in the
        // list as a file.
        if (!fs::is_directory(path, ec)) {
            // Files go to the import as given; it reports one that is missing.
            list.files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        fs::directory_iterator it(path, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            std::error_code typeError;
            // Folders below this one are not entered, and the extension must match in case:
            // "a.LOG" is passed over.
            if (p.extension() == ".log" && it->is_regular_file(typeError)) {
                found.push_back(p.string());
            }
        }
        // An error part way through also drops the files already found in this folder.
        if (ec) {
            list.errors.push_back("cannot read the folder " + path + ": " + ec.message());
            continue;
        }
        if (found.empty()) {
            list.errors.push_back("no *.log files in the folder " + path);
            continue;
        }
        // Daily logs are named by date, so name order is time order.
        std::sort(found.begin(), found.end());
        list.files.insert(list.files.end(), found.begin(), found.end());
    }
    // The last comparison tells a named file from a folder with one log: for "logs" the file is
    // "logs/a.log", which differs.
    list.single = paths.size() == 1 && list.errors.empty() && list.files.size() == 1 &&
                  list.files.front() == paths.front();
    return list;
}

}  // namespace KolveImport
