// usagelog-gen: writes a generated usage log (and its farm file) to disk.
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "UsageLogGenerator.h"

namespace {

constexpr int kUsageError = 2;

void PrintHelp(std::ostream& out) {
    out << "usage: usagelog-gen --out FILE --entries N [--seed S] [--bad KIND[@INDEX]]...\n"
           "                    [--farm FILE]\n"
           "Writes a binary SharePoint usage log of N entries of the site "
        << UsageLogGen::RootWebUrl
        << ",\n"
           "the same bytes for the same seed (default 1).\n"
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
           "Prints one line: entries and bytes written, and the result an import gives.\n";
}

int UsageError(const std::string& message) {
    std::cerr << "usagelog-gen: " << message << "\n"
              << "Try 'usagelog-gen --help'.\n";
    return kUsageError;
}

bool ParseCount(std::string_view text, std::uint64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    UsageLogGen::Options options;
    std::string out;
    std::string farm;
    bool haveEntries = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp(std::cout);
            return 0;
        }
        if (arg != "--out" && arg != "--entries" && arg != "--seed" && arg != "--bad" &&
            arg != "--farm") {
            return UsageError("unknown argument '" + std::string(arg) + "'");
        }
        if (i + 1 >= argc) {
            return UsageError(std::string(arg) + " needs a value");
        }
        const std::string_view value = argv[++i];
        if (arg == "--out") {
            out = value;
        } else if (arg == "--farm") {
            farm = value;
        } else if (arg == "--entries") {
            if (!ParseCount(value, options.entries)) {
                return UsageError("--entries wants a whole number, not '" + std::string(value) +
                                  "'");
            }
            haveEntries = true;
        } else if (arg == "--seed") {
            if (!ParseCount(value, options.seed)) {
                return UsageError("--seed wants a whole number, not '" + std::string(value) + "'");
            }
        } else {
            const auto defect = UsageLogGen::ParseDefectAt(value);
            if (!defect) {
                return UsageError("--bad wants KIND or KIND@INDEX, not '" + std::string(value) +
                                  "'");
            }
            options.defects.push_back(*defect);
        }
    }
    if (out.empty() || !haveEntries) {
        return UsageError("--out and --entries are required");
    }
    try {
        const UsageLogGen::Summary s = UsageLogGen::Generator(options).WriteFile(out);
        if (!farm.empty()) {
            UsageLogGen::WriteFarmFile(farm);
        }
        std::cout << out << ": " << s.entriesWritten << " entries, " << s.bytesWritten
                  << " bytes, import result " << s.expectedResult << "\n";
    } catch (const std::exception& e) {
        std::cerr << "usagelog-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
