/*
 * Checks a run's options for settings that are probably not what the user meant. RunWarnings
 * collects advice that need not stop the run, while FarmFileProblem describes a farm file of an
 * unusable kind.
 */
#include "RunWarnings.h"

#include <sys/stat.h>

#include <DUVEzo/SiteBinding.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace KolveImport {
namespace {

constexpr const char* kVisits = "List Visits";

// Case and spacing dropped: "list visits", "ListVisits", " List  Visits ".
std::string Squeezed(const std::string& text) {
    // Underscores and hyphens go too, so "List_Visits" and "list-visits" both become "listvisits".
    // The cast to unsigned char is needed because isspace and tolower are undefined for negative
    // values.
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isspace(u) && c != '_' && c != '-') {
            out += static_cast<char>(std::tolower(u));
        }
    }
    return out;
}

}  // namespace

// The option wins over KOLVE_FARM_FILE; an empty result means that neither names a file.
std::string FarmFileOf(const ImportOptions& options) {
    if (!options.farmFile.empty()) {
        return options.farmFile;
    }
    const char* env = std::getenv("KOLVE_FARM_FILE");
    return env != nullptr ? env : "";
}

std::vector<std::string> RunWarnings(const ImportOptions& options) {
    std::vector<std::string> warnings;
    if (FarmFileOf(options).empty()) {
        // An address that cannot be resolved fails the import with its own message.
        if (const std::optional<std::string> binding = DUVEzo::DefaultBinding(options.webUrl)) {
            warnings.push_back("no farm file: only the binding " + Clipped(*binding) + " is known");
        }
    }
    if (options.type < 1 || options.type > 3) {
        warnings.push_back("--type " + std::to_string(options.type) +
                           " selects no rows (1 one list, 2 the web, 3 the web and the webs "
                           "below it): the logs are only checked");
    }
    // Warns of near misses only: "list visits" differs from the exact name but squeezes to the
    // same text, while an unrelated report name passes without a word.
    if (options.report != kVisits && Squeezed(options.report) == Squeezed(kVisits)) {
        warnings.push_back("--report '" + Clipped(options.report) + "' is not \"" + kVisits +
                           "\" (which is matched exactly): the rows go to the hits summary, "
                           "tblList_Hits_Summary");
    }
    return warnings;
}

// Nothing returned means no problem to tell here, not that the file exists or can be read. stat
// follows symbolic links, so a link to a regular file is accepted.
std::optional<std::string> FarmFileProblem(const std::string& farmFile) {
    struct stat st {};
    if (farmFile.empty() || ::stat(farmFile.c_str(), &st) != 0) {
        return std::nullopt;  // none, or missing: the import tells it
    }
    if (S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const char* kind = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                    : "of another kind";
    return "the farm file " + farmFile + " cannot be used: it is " + kind + ", not a regular file";
}

}  // namespace KolveImport
