// A one-line progress display on a terminal: bytes and entries done of the
// total, rows added, rate and time left, redrawn a few times a second and
// erased when the import ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace KolveImport {

struct ProgressSample {
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::uint64_t entries = 0;
    std::uint64_t rowsAdded = 0;
};

// The line for one sample, seconds after the start, in fewer than width
// columns: a line that wraps cannot be redrawn in place. The label gives way
// first, so the figures stay readable on a narrow terminal.
std::string FormatProgress(const std::string& label, const ProgressSample& sample, double seconds,
                           std::size_t width);

class ProgressMeter {
  public:
    using Clock = std::chrono::steady_clock;
    // Draws on out only when enabled (a terminal that the user did not
    // silence); otherwise every call does nothing.
    ProgressMeter(std::FILE* out, bool enabled);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void Start(std::string label);
    // Throttled: redraws at most every kInterval, the first sample at once.
    void Update(const ProgressSample& sample);
    // Removes the line, e.g. before a message or at the end of a file.
    void Erase();

    static constexpr std::chrono::milliseconds kInterval{250};

  private:
    void EraseLocked();

    std::mutex mutex_;  // the messages of a run come from another thread
    std::FILE* out_;
    bool enabled_;
    bool shown_ = false;
    bool drawnOnce_ = false;
    std::size_t width_ = 80;  // columns of the terminal
    std::string label_;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

}  // namespace KolveImport
