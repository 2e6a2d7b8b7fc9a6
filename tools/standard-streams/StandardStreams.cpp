#include "StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace KolveTools {

namespace {

// Why descriptor `fd` cannot be used in `mode` (O_RDONLY or O_WRONLY);
// opens /dev/null on it when it is closed.
std::string Prepare(int fd, int mode, std::string& failure) {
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
        if (failure.empty()) {
            failure =
                std::string("cannot open /dev/null: ") + std::strerror(opened < 0 ? errno : EBADF);
        }
    }
    return "it is closed";
}

}  // namespace

StandardStreams OpenStandardStreams() {
    StandardStreams streams;
    streams.input = Prepare(STDIN_FILENO, O_RDONLY, streams.failure);
    streams.output = Prepare(STDOUT_FILENO, O_WRONLY, streams.failure);
    streams.error = Prepare(STDERR_FILENO, O_WRONLY, streams.failure);
    return streams;
}

bool OutputFailure::Check(bool written) {
    if (!written && reason_.empty()) {
        reason_ = errno != 0 ? std::strerror(errno) : "the write failed";
    }
    return written;
}

}  // namespace KolveTools
