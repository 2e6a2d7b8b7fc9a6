#include "ProgressMeter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

namespace KolveImport {
namespace {

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string Duration(double seconds) {
    const auto s = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

}  // namespace

std::string FormatProgress(const std::string& label, const ProgressSample& p, double seconds) {
    const double fraction =
        p.bytesTotal == 0 ? 1.0
                          : static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal);
    std::string line = label;
    line += ": " + Megabytes(p.bytesDone) + "/" + Megabytes(p.bytesTotal) + " MB (" +
            std::to_string(static_cast<int>(fraction * 100)) + "%), " + std::to_string(p.entries);
    // The number of entries is known only at the end; estimate it by bytes.
    if (fraction > 0 && fraction < 1) {
        line += "/~" + std::to_string(static_cast<std::uint64_t>(
                           std::llround(static_cast<double>(p.entries) / fraction)));
    }
    line += " entries, " + std::to_string(p.rowsAdded) + " rows";
    if (seconds > 0) {
        const double rate = static_cast<double>(p.entries) / seconds;
        line += ", " + std::to_string(static_cast<std::uint64_t>(rate)) + "/s";
        if (fraction > 0 && fraction < 1) {
            line += ", " + Duration(seconds * (1 - fraction) / fraction) + " left";
        }
    }
    return line;
}

ProgressMeter::ProgressMeter(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {
    winsize size{};
    if (enabled_ && ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        width_ = size.ws_col;
    }
}

ProgressMeter::~ProgressMeter() {
    Erase();
}

void ProgressMeter::Start(std::string label) {
    Erase();
    label_ = std::move(label);
    start_ = Clock::now();
    drawnOnce_ = false;
}

void ProgressMeter::Update(const ProgressSample& sample) {
    if (!enabled_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (drawnOnce_ && now - lastDraw_ < kInterval) {
        return;
    }
    lastDraw_ = now;
    drawnOnce_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Carriage return and clear-to-end-of-line redraw the line in place.
    std::string line = FormatProgress(label_, sample, seconds);
    // A wrapped line could not be redrawn in place.
    if (line.size() >= width_) {
        line.resize(width_ - 1);
    }
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    shown_ = true;
}

void ProgressMeter::Erase() {
    if (shown_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        shown_ = false;
    }
}

}  // namespace KolveImport
