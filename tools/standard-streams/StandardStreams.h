#pragma once

#include <string>
#include <string_view>

namespace KolveTools {

// How descriptors 0, 1 and 2 were at the start: why each cannot be used for
// its job ("it is closed", "it is not open for reading/writing"), empty when
// it can.
struct StandardStreams {
    std::string input;
    std::string output;
    std::string error;
    // Set when /dev/null could not be opened on a closed descriptor.
    std::string failure;
};

// Puts /dev/null (read-only on 0, write-only on 1 and 2) on each of the
// three that is closed, so that no file the tool opens later takes its
// number and gets what is written to that stream. Call first thing in main.
StandardStreams OpenStandardStreams();

// The first write to standard output that failed, remembered with its
// reason: a closed pipe or a full disk is a failure of the run, not a silent
// loss of its results.
class OutputFailure {
  public:
    // After a write and a flush: false (and the reason kept) when it failed.
    bool Check(bool written);
    bool Failed() const { return !reason_.empty(); }
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

// Writes a text that is the whole of the run's output (--help, --version) to
// standard output and flushes it; why it could not be written, or empty.
std::string WriteStandardOutput(std::string_view text);

// Says on standard error, as one line "TOOL: ...", what the exception being
// handled is; for the last catch of main. Allocates nothing, as memory may
// be what ran out.
void SayUncaught(const char* tool) noexcept;

}  // namespace KolveTools
