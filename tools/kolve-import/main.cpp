// kolve-import: imports usage logs into a report database.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "EngineTuning.h"
#include "Follow.h"
#include "ImportOptions.h"
#include "ImportRun.h"
#include "StandardStreams.h"

namespace {

int Run(int argc, char** argv, const KolveTools::StandardStreams& standard) {
    KolveImport::TuneSqlite();
    // A reader of the result lines that went away is a write error to say,
    // not a death between two imports.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const KolveImport::ParsedOptions parsed = KolveImport::ParseOptions(args);
    if (!parsed.options) {
        std::cerr << "kolve-import: " << parsed.error << "\nTry 'kolve-import --help'.\n";
        return 2;
    }
    // The result lines are the run's output: nothing is imported that could
    // not be told. The help and the version are the whole output of theirs.
    if (!standard.output.empty()) {
        std::cerr << "kolve-import: cannot write the standard output: " << standard.output << "\n";
        return 1;
    }
    if (parsed.options->help || parsed.options->version) {
        const std::string why = KolveTools::WriteStandardOutput(
            parsed.options->help ? KolveImport::HelpText() : "kolve-import " KOLVE_VERSION "\n");
        if (!why.empty()) {
            std::cerr << "kolve-import: cannot write the standard output: " << why << "\n";
            return 1;
        }
        return 0;
    }
    const KolveImport::RunStreams streams{std::cout, stderr, ::isatty(STDERR_FILENO) == 1};
    return parsed.options->follow ? KolveImport::FollowImports(*parsed.options, streams)
                                  : KolveImport::RunImports(*parsed.options, streams);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed descriptor 0, 1 or 2 would be the
    // next file's (a log, the database, its lock file), and the result lines
    // or the messages would be written into it.
    const KolveTools::StandardStreams standard = KolveTools::OpenStandardStreams();
    if (!standard.failure.empty()) {
        std::fprintf(stderr, "kolve-import: %s\n", standard.failure.c_str());
        return 1;
    }
    // Whatever ends the run (a thread that cannot start, memory, a database
    // error) ends it with one line and a failure status.
    try {
        return Run(argc, argv, standard);
    } catch (...) {
        KolveTools::SayUncaught("kolve-import");
        return 1;
    }
}
