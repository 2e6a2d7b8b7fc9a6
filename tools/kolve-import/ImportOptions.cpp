/*
 * Turns the words of the command line into an ImportOptions or one error sentence, and builds the
 * help text. ParseOptions has getopt_long match the words against kOptions and sorts what comes
 * back by its Option number: flags set a bool, numbers go through ReadNumber, texts through
 * TextOf. A set remembers which options with a value were given; repeated and missing ones are
 * found with it. The first problem ends the parse through Fail. getopt keeps its scan in
 * process-wide variables, so two parses must not run at the same time.
 */
#include "ImportOptions.h"

#include <DUVEzo/LogParser.h>
#include <getopt.h>

#include <charconv>
#include <set>
#include <string_view>

namespace KolveImport {
namespace {

// The numbers start at 1000 to stay clear of characters, because getopt_long returns 'h', '?' and
// ':' through the same int. From kReport to kType the order must be that of kOptions: ParseOptions
// looks up a name at kOptions[number - kReport], so kType, 1007, needs row 7.
enum Option : int {
    kReport = 1000,
    kLog,
    kDb,
    kDate,
    kWeb,
    kList,
    kFolder,
    kType,
    kFarm,
    kJobs,
    kInitDb,
    kQuiet,
    kForce,
    kVersion,
    kNoWait,
    kBusyTimeout,
    kFollow,
};

// getopt_long stops at the row of zeros. ParseOptions reads optarg without a test once the flags
// are dealt with, so it relies on required_argument in the rows that remain.
const option kOptions[] = {
    {"report", required_argument, nullptr, kReport},
    {"log", required_argument, nullptr, kLog},
    {"db", required_argument, nullptr, kDb},
    {"date", required_argument, nullptr, kDate},
    {"web", required_argument, nullptr, kWeb},
    {"list", required_argument, nullptr, kList},
    {"folder", required_argument, nullptr, kFolder},
    {"type", required_argument, nullptr, kType},
    {"farm", required_argument, nullptr, kFarm},
    {"jobs", required_argument, nullptr, kJobs},
    {"init-db", no_argument, nullptr, kInitDb},
    {"quiet", no_argument, nullptr, kQuiet},
    {"force", no_argument, nullptr, kForce},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"no-wait", no_argument, nullptr, kNoWait},
    {"busy-timeout", required_argument, nullptr, kBusyTimeout},
    {"follow", no_argument, nullptr, kFollow},
    {nullptr, 0, nullptr, 0},
};

// Null means that the option has no text field, as for kType. ParseOptions writes through the
// result without a test, so a new option with a text value needs a case here as well as its row in
// kOptions.
std::string* TextOf(ImportOptions& o, int option) {
    switch (option) {
        case kReport:
            return &o.report;
        case kDb:
            return &o.database;
        case kDate:
            return &o.date;
        case kWeb:
            return &o.webUrl;
        case kList:
            return &o.listName;
        case kFolder:
            return &o.rootFolder;
        case kFarm:
            return &o.farmFile;
        default:
            return nullptr;
    }
}

ParsedOptions Fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

// Succeeds when the whole text is one decimal number that fits Number. from_chars skips no blanks,
// takes a minus for signed types only and reports overflow in ec. The test of end refuses a tail:
// "12x" gives 12 with end at the x, so the result is false although out was written.
template <typename Number>
bool ReadNumber(std::string_view text, Number& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string Clipped(std::string_view text) {
    constexpr std::size_t kShown = 200;
    if (text.size() <= kShown) {
        return std::string(text);
    }
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to the start
    // of one. If a two-byte character fills bytes 199 and 200, text[200] is its second byte and
    // cut becomes 199. text[cut] exists because the text is longer than kShown here.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    // getopt_long wants writable words and may reorder the pointers to them, so it works on
    // copies. The pointers are taken after the last string is in: growing the vector later would
    // move the strings and leave them dangling.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("kolve-import");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    ImportOptions o;
    std::set<int> seen;
    opterr = 0;  // the messages are ours, in one style
    optind = 0;  // a full restart of getopt's scan
    for (;;) {
        int index = -1;
        // The leading colon makes a missing value come back as ':' rather than '?', so that the
        // two get different messages. index stays -1 for -h.
        const int option = getopt_long(argc, argv.data(), ":h", kOptions, &index);
        if (option == -1) {
            break;
        }
        // The word taken last: x for "--log x", but the whole word for "--log=x".
        const std::string given = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
        if (option == '?') {
            // optopt is the character of an unknown short option and 0 for an unknown long one. A
            // flag written with a value, such as --quiet=5, leaves its Option number there, 1011,
            // so the bound of 256 makes the message show the word as written.
            return Fail("unknown option '" +
                        (optopt != 0 && optopt < 256 ? std::string("-") + static_cast<char>(optopt)
                                                     : Clipped(given)) +
                        "'");
        }
        // Comes when the option is the last word; otherwise getopt_long takes the next word as the
        // value, whatever it is.
        if (option == ':') {
            return Fail(Clipped(given.substr(0, given.find('='))) + " needs a value");
        }
        if (option == 'h' || option == kVersion) {
            // Anything beside them would be ignored; a script that wrote it
            // meant something else.
            const char* alone = option == 'h' ? "--help" : "--version";
            // args holds no program name, so a size of 1 means the option stands alone. Returning
            // here passes over the checks for required options.
            if (args.size() != 1) {
                return Fail(std::string(alone) + " takes no other argument");
            }
            (option == 'h' ? o.help : o.version) = true;
            return {o, ""};
        }
        if (option == kInitDb || option == kQuiet || option == kForce || option == kNoWait) {
            (option == kInitDb  ? o.initDb
             : option == kQuiet ? o.quiet
             : option == kForce ? o.force
                                : o.noWait) = true;
            continue;
        }
        if (option == kFollow) {
            o.follow = true;
            continue;
        }
        // What gets this far is a long option with a value, so index and optarg are both set. The
        // table gives the full name where an abbreviation was typed: getopt_long takes --rep for
        // --report.
        const std::string name = std::string("--") + kOptions[index].name;
        // A value may still begin with two dashes when it is joined: in "--list=--x" the last word
        // differs from the value, so --x is accepted.
        const std::string value = optarg;
        // "--report --log x": a value that is the next option is missing.
        if (given == value && value.starts_with("--")) {
            return Fail(name + " needs a value");
        }
        // --log leaves before the test for repeats, as it may come many times. Whether there is a
        // log is checked on o.logs, which plain paths fill too.
        if (option == kLog) {
            o.logs.push_back(value);
            continue;
        }
        // What counts is that the option was given, so an empty text also satisfies the check for
        // required options.
        if (!seen.insert(option).second) {
            return Fail(name + " is given twice");
        }
        if (option == kType) {
            if (!ReadNumber(value, o.type)) {
                return Fail("--type wants a whole number, not '" + Clipped(value) + "'");
            }
        } else if (option == kJobs) {
            // 0 is refused because in ImportOptions it stands for a number not given, which
            // JobCount replaces with the number of cores.
            if (!ReadNumber(value, o.jobs) || o.jobs == 0) {
                return Fail("--jobs wants a whole number from 1, not '" + Clipped(value) + "'");
            }
        } else if (option == kBusyTimeout) {
            if (!ReadNumber(value, o.busyTimeout)) {
                return Fail("--busy-timeout wants a whole number of seconds, not '" +
                            Clipped(value) + "'");
            }
        } else {
            *TextOf(o, option) = value;
        }
    }
    // getopt_long has moved the plain words behind the options, so they begin at optind. The --log
    // files therefore come first: "a --log b c" gives b, a, c.
    for (int i = optind; i < argc; ++i) {
        o.logs.push_back(argv[i]);
    }
    // The subtraction turns an Option number into its row: kFolder - kReport is 6, the row of
    // "folder". Missing options are told one per run, in this order.
    for (const int required : {kReport, kDb, kDate, kWeb, kList, kFolder, kType}) {
        if (!seen.contains(required)) {
            return Fail(std::string("--") + kOptions[required - kReport].name + " is required");
        }
    }
    if (o.logs.empty()) {
        return Fail("no log given: use --log FILE or name files or folders");
    }
    // The names are counted as written, before a folder is expanded, so one folder passes however
    // many logs it holds.
    if (o.follow) {
        // A forced import would start each log again at every change; one
        // log is taken at a time, as it is written.
        if (o.logs.size() != 1) {
            return Fail("--follow takes one log or one folder");
        }
        if (o.force || seen.contains(kJobs)) {
            return Fail(std::string("--follow cannot be used with ") +
                        (o.force ? "--force" : "--jobs"));
        }
    }
    return {o, ""};
}

namespace {

// The codes an import can give, each with the parser's own sentence.
std::string ResultCodesText() {
    using DUVEzo::ParseResult;
    constexpr ParseResult kCodes[] = {
        ParseResult::Done,           ParseResult::Failed,           ParseResult::LogNotOpened,
        ParseResult::LogTooLarge,    ParseResult::LogEmpty,         ParseResult::LogNotMapped,
        ParseResult::EntryTooLong,   ParseResult::NoCarriageReturn, ParseResult::NoLineFeed,
        ParseResult::LengthMismatch, ParseResult::TableNotOpen,     ParseResult::LogChanged,
        ParseResult::Stopped,
    };
    std::string text = "Result codes:\n";
    for (ParseResult code : kCodes) {
        std::string number = std::to_string(DUVEzo::ToCode(code));
        // Pads to a column of five, so "1" gets four blanks. resize also shortens: a longer code
        // would lose its end.
        number.resize(5, ' ');
        text += "  " + number + " " + DUVEzo::Describe(code);
        if (code == ParseResult::TableNotOpen) {
            text += "\n        (--init-db creates the report tables)";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

// The result codes between the two raw strings come from the parser. Numbers typed in the text,
// such as the 30 seconds of --busy-timeout, have to be kept equal to the defaults in ImportOptions
// by hand.
std::string HelpText() {
    return R"(usage: kolve-import --report NAME --log FILE --db PATH --date TEXT --web URL
                   --list NAME --folder PATH --type N [--farm FILE] [--init-db]
                   [--log FILE ...] [PATH ...] [--force] [--quiet] [--no-wait]
                   [--busy-timeout S]
       kolve-import --follow [the same options] LOG|FOLDER

Imports SharePoint usage logs into a report table of the report database.

  --report NAME   "List Visits" (exactly) for tblList_Accessed_Items, any other
                  name for the hits summary, tblList_Hits_Summary
  --log FILE      a usage-log file; repeatable
  PATH            more log files, or folders: a folder stands for its *.log
                  files, in name order
  --db PATH       SQLite database file, or a postgresql:// address
  --date TEXT     the date every added row carries
  --web URL       address of the web whose usage is wanted
  --list NAME     display name of the list (rows of type 1)
  --folder PATH   the list's folder below the web, e.g. Lists/Tasks
  --type N        1 one list, 2 the web, 3 the web and the webs below it;
                  any other number adds no rows (the logs are only checked);
                  the hits summary takes every web of the log for 2 and 3
  --farm FILE     farm topology file (JSON); default $KOLVE_FARM_FILE
  --init-db       create the report tables first (and the SQLite file)
  --force         import again logs already imported with these options
  --quiet         no progress display and no summary on standard error
  --jobs N        import N logs at once (default: the number of cores)
  --no-wait       skip a log that another importer is importing (result 1,
                  nothing added) instead of waiting to take what it leaves
  --busy-timeout S  wait at most S seconds (default 30) for an SQLite database
                  that another program holds locked; then the import fails
  --follow        import one log or folder, then keep importing what is
                  written to it until stopped (see below)
  --help          this text
  --version       the version of kolve-import

One log file: standard output is the import's result code alone (1 is done).
Several logs: one line per file, "PATH<TAB>RESULT<TAB>NOTE"; a backslash, tab,
line break or other control character in PATH is written as a C escape
(\\, \t, \n, \r, \ooo).
Every other result is explained on standard error, with the rows stored.

Every import is recorded in the table kolve_imported_logs of the database, with
each batch of rows it stores. A log already imported with the same report,
date, web, list, folder and type is skipped (result 1, nothing added) unless
--force; an import that was stopped (killed, a full disk, a lost server, a bad
entry) goes on where its last whole entry ends, and a log that has grown since
gets only its new entries. A log is known by its first bytes wherever it lies,
so a renamed or rotated log, or a copy, adds nothing. Two importers of one log
never both store a batch: the second waits for the first and takes what is
left. An import that cannot be recorded does not take place (exit status 1).

With --follow, the log (or the folder's *.log files) is imported, then watched:
new whole entries are imported within a second of being written, a log that
appears (a rotation: usage.log renamed usage.log.1 and a new usage.log made) is
taken up, and a log renamed away is first imported to its end. A file under a
rotated name (usage.log.1, usage.log-20270102) that no run follows, found at
the start or written later (a copytruncate's copy), is imported to its end
when its recorded import is unfinished. A log whose
import began under another --date (a restart on a later day) goes on with that
date. Each import
that adds rows or fails writes "PATH<TAB>RESULT<TAB>NOTE"; a last entry still
being written is no failure and is taken once whole. SIGTERM or Ctrl-C ends
the import under way with its rows stored (result -21, the next run goes on)
and the run with status 0. A log with a bad entry is not followed further. See
examples/systemd/kolve-import-follow.service for a service.

The farm file tells under which names the site is reached, so that entries
logged under any of them are kept. Without one, only the binding
":PORT:HOST" of --web is known (said as a warning), and the entries logged
under the site's other host names, addresses or its computer name are left out.
An example:
  { "computerName": "SRV01",
    "virtualServers": [ { "urls": ["http://portal"], "hostName": "portal",
                          "port": 80, "iisInstanceId": 1 } ],
    "metabase": { "1": { "ServerBindings":
                         [":80:", "10.0.0.5:80:", ":81:intranet"] } } }
A virtual server answers to --web when the scheme, host (any case) and port of
one of its "urls" match; its bindings are "ADDRESS:PORT:HOST HEADER" in the
metabase entry of its iisInstanceId. See docs/farm-file.md.

)" + ResultCodesText() +
           R"(
Exit status: 0 when every result is 1, 1 otherwise or when the result lines
(or the help, the version) cannot be written (a standard output that is
closed imports nothing; a full disk or a pipe nobody reads is said on
standard error), 2 for a usage error,
128+N when stopped by signal N. SIGINT, SIGTERM or SIGHUP stops a run at the
next piece of each import, its rows stored (result -21), and imports no log
it had not begun; the lines say what was stored. A log waiting for another
importer is left with nothing stored. A second signal ends the run at once.
With --follow: 0 when stopped by SIGTERM or SIGINT, 1 when it cannot go on
(the folder gone, nothing can be imported).
)";
}

}  // namespace KolveImport
