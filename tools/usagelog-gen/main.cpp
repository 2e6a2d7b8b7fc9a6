// usagelog-gen: writes a generated usage log (and its farm file) to disk.
#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "StandardStreams.h"
#include "UsageLogGenerator.h"

namespace {

// Exit status for a bad command line. An exception while the files are being written gives 1
// instead, so a calling script can tell the two apart.
constexpr int kUsageError = 2;

std::string HelpText() {
    std::ostringstream out;
    out << "usage: usagelog-gen --out FILE --entries N [--seed S] [--bad KIND[@INDEX]]...\n"
           "                    [--farm FILE]\n"
           "       usagelog-gen --help | --version\n"
           "Writes a binary SharePoint usage log of N entries of the site "
        << UsageLogGen::RootWebUrl
        << ",\n"
           "the same bytes for the same seed (default 1); --out - writes it to standard\n"
           "output.\n"
           "  --bad KIND[@INDEX]  make entry INDEX (0 is the first) malformed; repeatable.\n"
           "                      Without INDEX: the last entry (trailing: after it).\n"
           "                      KIND is one of:";
    for (UsageLogGen::Defect d : UsageLogGen::AllDefects()) {
        out << ' ' << UsageLogGen::DefectName(d);
    }
    out << "\n"
           "                      (truncated and trailing end the file at INDEX)\n"
           "  --farm FILE         also write the farm topology under which an import\n"
           "                      recognises every host name of the log\n"
           "Options take their value as --opt VALUE or --opt=VALUE.\n"
           "Prints one line: entries and bytes written, and the result an import gives.\n";
    return out.str();
}

int CannotWrite(const std::string& why) {
    std::cerr << "usagelog-gen: cannot write the standard output: " << why << "\n";
    return 1;
}

// The help and the version are the run's whole output: one that cannot be
// written fails the run as the log would.
int WriteAlone(const KolveTools::StandardStreams& standard, const std::string& text) {
    if (!standard.output.empty()) {
        return CannotWrite(standard.output);
    }
    const std::string why = KolveTools::WriteStandardOutput(text);
    return why.empty() ? 0 : CannotWrite(why);
}

// Writes the log (and the farm file), then the line that tells of it.
int Generate(const UsageLogGen::Options& options, const std::string& out, const std::string& farm) {
    // "-" is standard output, as for other tools; the summary line then
    // goes to standard error, out of the log's way.
    const bool toStdout = out == "-";
    UsageLogGen::Summary s;
    if (toStdout) {
        try {
            s = UsageLogGen::Generator(options).Write(std::cout);
        } catch (const std::system_error& e) {
            return CannotWrite(e.code().message());
        }
    } else {
        s = UsageLogGen::Generator(options).WriteFile(out);
    }
    if (!farm.empty()) {
        UsageLogGen::WriteFarmFile(farm);
    }
    std::ostream& line = toStdout ? std::cerr : std::cout;
    errno = 0;
    line << (toStdout ? "standard output" : out) << ": " << s.entriesWritten << " entries, "
         << s.bytesWritten << " bytes, import result " << s.expectedResult << std::endl;
    // The log is whole, but a script that reads the line would not find it.
    KolveTools::OutputFailure failure;
    if (!toStdout && !failure.Check(!std::cout.fail())) {
        return CannotWrite(failure.Reason());
    }
    return 0;
}

// Hands the status back instead of exiting, so main has to return the result. The message goes to
// stderr and leaves stdout for normal output.
int UsageError(const std::string& message) {
    std::cerr << "usagelog-gen: " << message << "\n"
              << "Try 'usagelog-gen --help'.\n";
    return kUsageError;
}

// Accepts only text that is a number from start to end: from_chars stops at the first non-digit,
// so "12x" parses as 12 but fails the end check. Signs, spaces and numbers too large for 64 bits
// fail as well. After false, value may already have changed ("12x" leaves 12 in it), so callers
// must not use it.
bool ParseCount(std::string_view text, std::uint64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

int Run(int argc, char** argv, const KolveTools::StandardStreams& standard) {
    enum : int { kOut = 1000, kEntries, kSeed, kBad, kFarm, kVersion };
    static const option kOptions[] = {
        {"out", required_argument, nullptr, kOut},
        {"entries", required_argument, nullptr, kEntries},
        {"seed", required_argument, nullptr, kSeed},
        {"bad", required_argument, nullptr, kBad},
        {"farm", required_argument, nullptr, kFarm},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    UsageLogGen::Options options;
    std::string out;
    std::string farm;
    bool haveEntries = false;
    // The leading ':' keeps getopt quiet, so every error reads the same.
    int opt;
    while ((opt = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (opt) {
            case 'h':
                return WriteAlone(standard, HelpText());
            case kVersion:
                return WriteAlone(standard, "usagelog-gen " KOLVE_VERSION "\n");
            case kOut:
                out = value;
                break;
            case kFarm:
                farm = value;
                break;
            case kEntries:
                if (!ParseCount(value, options.entries)) {
                    return UsageError("--entries wants a whole number, not '" + std::string(value) +
                                      "'");
                }
                haveEntries = true;
                break;
            case kSeed:
                if (!ParseCount(value, options.seed)) {
                    return UsageError("--seed wants a whole number, not '" + std::string(value) +
                                      "'");
                }
                break;
            case kBad: {
                const auto defect = UsageLogGen::ParseDefectAt(value);
                if (!defect) {
                    return UsageError("--bad wants KIND or KIND@INDEX, not '" + std::string(value) +
                                      "'");
                }
                options.defects.push_back(*defect);
                break;
            }
            case ':':
                return UsageError(std::string(argv[optind - 1]) + " needs a value");
            default:
                // getopt names the option that refused a value in optopt.
                if (optopt == 'h' || optopt == kVersion) {
                    return UsageError(std::string(argv[optind - 1]) + " takes no value");
                }
                return UsageError("unknown argument '" + std::string(argv[optind - 1]) + "'");
        }
    }
    if (optind < argc) {
        return UsageError("unknown argument '" + std::string(argv[optind]) + "'");
    }
    if (out.empty() || !haveEntries) {
        return UsageError("--out and --entries are required");
    }
    // The log or its line is the run's output: nothing is written that
    // could not be told.
    if (!standard.output.empty()) {
        return CannotWrite(standard.output);
    }
    return Generate(options, out, farm);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed descriptor 0, 1 or 2 would be the
    // log's or the farm file's, and a line meant for it would go there.
    const KolveTools::StandardStreams standard = KolveTools::OpenStandardStreams();
    if (!standard.failure.empty()) {
        std::fprintf(stderr, "usagelog-gen: %s\n", standard.failure.c_str());
        return 1;
    }
    // A reader that went away is a write error to say, as for the other tools.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(argc, argv, standard);
    } catch (const std::exception& e) {
        std::cerr << "usagelog-gen: " << e.what() << "\n";
        return 1;
    }
}
