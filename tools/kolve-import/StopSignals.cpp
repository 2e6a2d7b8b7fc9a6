#include "StopSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace KolveImport {
namespace {

sigset_t StopSet(bool hangUp) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (hangUp) {
        sigaddset(&set, SIGHUP);
    }
    return set;
}

}  // namespace

StopSignals::StopSignals(bool hangUp) {
    const sigset_t set = StopSet(hangUp);
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, &saved_); error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot block SIGTERM");
    }
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        throw std::system_error(error, std::generic_category(), "cannot wait for SIGTERM");
    }
}

StopSignals::~StopSignals() {
    // A signal left pending would end the process as soon as it is unblocked.
    Requested();
    ::close(fd_);
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool StopSignals::Requested() {
    signalfd_siginfo info;
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        requested_ = true;
        signal_ = static_cast<int>(info.ssi_signo);
        ++count_;
    }
    return requested_;
}

}  // namespace KolveImport
