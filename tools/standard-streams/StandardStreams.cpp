/*
 * Checks descriptors 0, 1 and 2 at the start of a run, and later reports failed writes and
 * uncaught exceptions. A closed descriptor gets /dev/null in its place, and the reason a stream
 * cannot be used is kept as text for the caller to act on.
 */
#include "StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

namespace KolveTools {

namespace {

// Why descriptor `fd` cannot be used in `mode` (O_RDONLY or O_WRONLY);
// opens /dev/null on it when it is closed.
std::string Prepare(int fd, int mode, std::string& failure) {
    // F_GETFL fails on a closed descriptor, the one case that goes on to open /dev/null.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        const int access = flags & O_ACCMODE;
        if (access == O_RDWR || access == mode) {
            return {};
        }
        return mode == O_RDONLY ? "it is not open for reading" : "it is not open for writing";
    }
    // The lowest free number is taken, and the smaller ones are open by now.
    const int opened = ::open("/dev/null", mode);
    if (opened != fd) {
        if (opened >= 0) {
            ::close(opened);
        }
        // The first failure is kept; EBADF stands in when the open worked but gave another number.
        if (failure.empty()) {
            failure =
                std::string("cannot open /dev/null: ") + std::strerror(opened < 0 ? errno : EBADF);
        }
    }
    return "it is closed";
}

// A library's message may hold line breaks; the run's last word is one line.
void SayLine(const char* tool, const char* what, const char* text) noexcept {
    std::fprintf(stderr, "%s: %s", tool, what);
    // Line breaks at the end are cut, while inner ones become spaces below.
    std::size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
        --end;
    }
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        std::fputc(c == '\n' || c == '\r' || c == '\t' ? ' ' : c, stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace

StandardStreams OpenStandardStreams() {
    StandardStreams streams;
    // The order matters: with 0 and 1 both closed, preparing 1 first would open /dev/null on 0.
    streams.input = Prepare(STDIN_FILENO, O_RDONLY, streams.failure);
    streams.output = Prepare(STDOUT_FILENO, O_WRONLY, streams.failure);
    streams.error = Prepare(STDERR_FILENO, O_WRONLY, streams.failure);
    return streams;
}

bool OutputFailure::Check(bool written) {
    if (!written && reason_.empty()) {
        // The caller clears errno before the write, or an older error would be named here.
        reason_ = errno != 0 ? std::strerror(errno) : "the write failed";
    }
    return written;
}

std::string WriteStandardOutput(std::string_view text) {
    OutputFailure failure;
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush is the left operand, so it runs after a short write too.
    failure.Check(std::fflush(stdout) == 0 && written);
    return failure.Reason();
}

void SayUncaught(const char* tool) noexcept {
    try {
        // Rethrows the exception being handled; with none, the program would terminate. The
        // derived types must be caught before std::exception, which would take them all.
        throw;
    } catch (const std::bad_alloc&) {
        SayLine(tool, "out of memory", "");
    } catch (const std::system_error& e) {
        SayLine(tool, "cannot go on: ", e.what());
    } catch (const std::exception& e) {
        SayLine(tool, "", e.what());
    } catch (...) {
        SayLine(tool, "the run ended on an unknown error", "");
    }
}

}  // namespace KolveTools
