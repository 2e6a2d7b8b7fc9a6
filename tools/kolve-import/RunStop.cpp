#include "RunStop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace KolveImport {

RunStop::RunStop(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot wait for signals");
    }
    watcher_ = std::thread([this] { Watch(); });
}

RunStop::~RunStop() {
    const char end = 0;
    while (::write(wake_[1], &end, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void RunStop::Watch() {
    for (;;) {
        std::array<pollfd, 2> waits = {pollfd{signals_.Descriptor(), POLLIN, 0},
                                       pollfd{wake_[0], POLLIN, 0}};
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            return;
        }
        if (!signals_.Requested()) {
            continue;
        }
        if (signals_.Count() > 1) {
            // Asked twice: the user wants no more waiting. Only this thread
            // lets the signal through, so it ends the process as if the
            // signal had never been caught; SQLite recovers from what stays.
            const int signal = signals_.Signal();
            ::signal(signal, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(signal);
            return;
        }
        if (signal_.exchange(signals_.Signal()) == 0 && onStop_) {
            onStop_();
        }
    }
}

}  // namespace KolveImport
