/*
 * Draws and erases a progress line that is rewritten in place on a terminal. Start sets the label
 * and clock for a log, Update turns samples into a line through FormatProgress at a limited rate,
 * and Erase removes it. shown_ records whether a line is on the terminal, and the mutex guards the
 * drawing state because messages may erase the line from another thread.
 */
#include "ProgressMeter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace KolveImport {
namespace {

// Tenths of a megabyte only where they still say something.
std::string Megabytes(std::uint64_t bytes, std::uint64_t total) {
    char text[32];
    // The total picks the precision for both figures, so they match: 5,300,000 bytes show as 5.3
    // of 42.0, but as 5 of 250.
    std::snprintf(text, sizeof text, total >= 100'000'000 ? "%.0f" : "%.1f",
                  static_cast<double>(bytes) / 1e6);
    return text;
}

std::string Duration(double seconds) {
    // Rounding comes before the split, so 59.6 seconds give 1:00 and not 0:60; 3725 seconds give
    // 1:02:05.
    const auto s = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

// 572403 as "572k": the rate needs no more digits than that.
std::string Rate(double perSecond) {
    char text[32];
    if (perSecond >= 1e6) {
        std::snprintf(text, sizeof text, "%.1fM", perSecond / 1e6);
    } else if (perSecond >= 1e4) {
        std::snprintf(text, sizeof text, "%.0fk", perSecond / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.0f", perSecond);
    }
    return text;
}

}  // namespace

std::string FormatProgress(const std::string& label, const ProgressSample& p, double seconds,
                           std::size_t width) {
    // An empty log counts as complete, which avoids dividing by zero and shows 100%.
    const double fraction =
        p.bytesTotal == 0 ? 1.0
                          : static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal);
    std::string figures = Megabytes(p.bytesDone, p.bytesTotal) + "/" +
                          Megabytes(p.bytesTotal, p.bytesTotal) + " MB " +
                          std::to_string(static_cast<int>(fraction * 100)) + "%, " +
                          std::to_string(p.entries);
    // The number of entries is known only at the end; estimate it by bytes.
    const bool partway = fraction > 0 && fraction < 1;
    // Leaving out 0 keeps both estimates below from dividing by zero. At 25%, 3000 entries give
    // "/~12000".
    if (partway) {
        figures += "/~" + std::to_string(static_cast<std::uint64_t>(
                              std::llround(static_cast<double>(p.entries) / fraction)));
    }
    figures += " entries";
    if (seconds > 0) {
        figures += " (" + Rate(static_cast<double>(p.entries) / seconds) + "/s)";
    }
    figures += ", " + std::to_string(p.rowsAdded) + " rows";
    if (seconds > 0 && partway) {
        // Assumes the rest goes at the same pace: 30 seconds for the first 25% leave 30 * 0.75 /
        // 0.25 = 90, shown as 1:30.
        figures += ", " + Duration(seconds * (1 - fraction) / fraction) + " left";
    }
    // Must come before the subtraction below, which would wrap around for 0.
    if (width == 0) {
        return {};
    }
    const std::size_t room = width - 1;
    std::string line = label + ": " + figures;
    if (line.size() > room) {
        // Keep the end of the label: that is where file names differ.
        constexpr std::string_view kCut = "...";
        // The 2 is for ": ". With 79 bytes of room and 60 of figures, fixed is 65, so a 40-byte
        // label keeps its last 14 bytes.
        const std::size_t fixed = figures.size() + kCut.size() + 2;
        std::size_t from = label.size() - std::min(label.size(), room > fixed ? room - fixed : 0);
        // Never start inside a UTF-8 sequence of a file name.
        while (from < label.size() && (static_cast<unsigned char>(label[from]) & 0xC0) == 0x80) {
            ++from;
        }
        line = from == label.size() ? figures
                                    : std::string(kCut) + label.substr(from) + ": " + figures;
    }
    // A shortened label always fits, so only bare figures are cut here.
    if (line.size() > room) {
        line.resize(room);
    }
    return line;
}

ProgressMeter::ProgressMeter(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {
    winsize size{};
    // If the terminal gives no usable width, the default of 80 stays.
    if (enabled_ && ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        width_ = size.ws_col;
    }
}

ProgressMeter::~ProgressMeter() {
    Erase();
}

void ProgressMeter::Start(std::string label) {
    // The jobs of a run share one disabled meter: it keeps nothing.
    if (!enabled_) {
        return;
    }
    const std::lock_guard lock(mutex_);
    EraseLocked();
    label_ = std::move(label);
    start_ = Clock::now();
    // Lets the new log's first sample be drawn without waiting for kInterval.
    drawnOnce_ = false;
}

void ProgressMeter::Update(const ProgressSample& sample) {
    if (!enabled_) {
        return;
    }
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // A sample that comes too soon is dropped, not drawn later.
    if (drawnOnce_ && now - lastDraw_ < kInterval) {
        return;
    }
    lastDraw_ = now;
    drawnOnce_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Carriage return and clear-to-end-of-line redraw the line in place.
    const std::string line = FormatProgress(label_, sample, seconds, width_);
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    shown_ = true;
}

void ProgressMeter::Erase() {
    const std::lock_guard lock(mutex_);
    EraseLocked();
}

// The caller must hold mutex_. Start uses this rather than Erase, which would lock the same
// non-recursive mutex twice.
void ProgressMeter::EraseLocked() {
    if (shown_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        shown_ = false;
    }
}

}  // namespace KolveImport
