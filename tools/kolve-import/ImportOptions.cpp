#include "ImportOptions.h"

#include <charconv>
#include <set>
#include <string_view>

namespace KolveImport {
namespace {

// Options that take one value, and where it goes.
std::string* ValueOf(ImportOptions& o, std::string_view name) {
    if (name == "--report")
        return &o.report;
    if (name == "--db")
        return &o.database;
    if (name == "--date")
        return &o.date;
    if (name == "--web")
        return &o.webUrl;
    if (name == "--list")
        return &o.listName;
    if (name == "--folder")
        return &o.rootFolder;
    if (name == "--farm")
        return &o.farmFile;
    return nullptr;
}

bool* FlagOf(ImportOptions& o, std::string_view name) {
    if (name == "--init-db")
        return &o.initDb;
    if (name == "--quiet")
        return &o.quiet;
    if (name == "--force")
        return &o.force;
    return nullptr;
}

ParsedOptions Fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    ImportOptions o;
    std::set<std::string> seen;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.logs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return {o, ""};
        }
        if (bool* flag = FlagOf(o, arg)) {
            *flag = true;
            continue;
        }
        std::string* value = ValueOf(o, arg);
        const bool isLog = arg == "--log";
        const bool isType = arg == "--type";
        if (value == nullptr && !isLog && !isType) {
            return Fail("unknown option '" + arg + "'");
        }
        // A missing value would otherwise swallow the next option.
        if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
            return Fail(arg + " needs a value");
        }
        const std::string& text = args[++i];
        if (isLog) {
            o.logs.push_back(text);
            continue;
        }
        if (!seen.insert(arg).second) {
            return Fail(arg + " is given twice");
        }
        if (isType) {
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), o.type);
            if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
                return Fail("--type wants a whole number, not '" + text + "'");
            }
            continue;
        }
        *value = text;
    }
    for (const char* required :
         {"--report", "--db", "--date", "--web", "--list", "--folder", "--type"}) {
        if (!seen.contains(required)) {
            return Fail(std::string(required) + " is required");
        }
    }
    if (o.logs.empty()) {
        return Fail("no log given: use --log FILE or name files or folders");
    }
    return {o, ""};
}

std::string HelpText() {
    return R"(usage: kolve-import --report NAME --log FILE --db PATH --date TEXT --web URL
                   --list NAME --folder PATH --type N [--farm FILE] [--init-db]
                   [--log FILE ...] [PATH ...] [--force] [--quiet]

Imports SharePoint usage logs into a report table of the report database.

  --report NAME   "List Visits" for tblList_Accessed_Items, else the hits summary
  --log FILE      a usage-log file; repeatable
  PATH            more log files, or folders: a folder stands for its *.log
                  files, in name order
  --db PATH       SQLite database file, or a postgresql:// address
  --date TEXT     the date every added row carries
  --web URL       address of the web whose usage is wanted
  --list NAME     display name of the list (rows of type 1)
  --folder PATH   the list's folder below the web, e.g. Lists/Tasks
  --type N        1 one list, 2 the web, 3 the web and the webs below it
  --farm FILE     farm topology file (JSON); default $KOLVE_FARM_FILE
  --init-db       create the report tables first (and the SQLite file)
  --force         import again logs already imported with these options
  --quiet         no progress display and no summary on standard error

One log file: standard output is the import's result code alone (1 is done).
Several logs: one line per file, "PATH<TAB>RESULT<TAB>NOTE".
Every import is recorded in the table kolve_imported_logs of the database, from
its start; a log whose content was already imported with the same report,
date, web, list, folder and type, with result 1, is skipped (result 1, nothing
added) unless --force. A log whose earlier import failed or never finished is
imported again, with a warning that the rows it stored are there already.
Exit status: 0 when every result is 1, 1 otherwise, 2 for a usage error.
)";
}

}  // namespace KolveImport
