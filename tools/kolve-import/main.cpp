// kolve-import: imports usage logs into a report database.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "EngineTuning.h"
#include "Follow.h"
#include "ImportOptions.h"
#include "ImportRun.h"

int main(int argc, char** argv) {
    KolveImport::TuneSqlite();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const KolveImport::ParsedOptions parsed = KolveImport::ParseOptions(args);
    if (!parsed.options) {
        std::cerr << "kolve-import: " << parsed.error << "\nTry 'kolve-import --help'.\n";
        return 2;
    }
    if (parsed.options->help) {
        std::cout << KolveImport::HelpText();
        return 0;
    }
    if (parsed.options->version) {
        std::cout << "kolve-import " KOLVE_VERSION "\n";
        return 0;
    }
    try {
        const KolveImport::RunStreams streams{std::cout, stderr, ::isatty(STDERR_FILENO) == 1};
        return parsed.options->follow ? KolveImport::FollowImports(*parsed.options, streams)
                                      : KolveImport::RunImports(*parsed.options, streams);
    } catch (const std::exception& e) {
        std::cerr << "kolve-import: " << e.what() << "\n";
        return 1;
    }
}
