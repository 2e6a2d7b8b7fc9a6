/*
 * Keeps lists of files and folders to delete if an ending signal arrives. The constructor blocks
 * the signals and starts a thread that waits on two descriptors, one for the signals and one that
 * tells it to stop. The add and remove methods share the lists with that thread under one mutex.
 * On a signal the thread deletes what is listed and exits the process; a normal end leaves listed
 * entries alone.
 */
#include "TemporaryFiles.h"

#include <ftw.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace KolveReport {

namespace {

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    (type == FTW_DP ? ::rmdir(path) : ::unlink(path));
    // Zero lets nftw go on, so an entry that cannot be removed does not stop the rest.
    return 0;
}

}  // namespace

TemporaryFiles::TemporaryFiles() {
    const sigset_t set = EndingSignals();
    // Left unblocked, the signals would take their usual action instead of waiting for the
    // signalfd.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ >= 0 && stop_ >= 0) {
        watcher_ = std::thread([this] { Watch(); });
    }
}

TemporaryFiles::~TemporaryFiles() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        watcher_.join();
    }
    // Closed after the join, since the watcher polls them until then.
    for (int fd : {signals_, stop_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // A signal that came as the run ended still ends it as a signal would.
    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TemporaryFiles::AddFile(int folder, const QByteArray& name) {
    const std::lock_guard lock(mutex_);
    files_.push_back({folder, name});
}

void TemporaryFiles::RemoveFile(int folder, const QByteArray& name) {
    const std::lock_guard lock(mutex_);
    std::erase_if(files_, [&](const File& f) { return f.folder == folder && f.name == name; });
}

void TemporaryFiles::AddFolder(const QByteArray& path) {
    const std::lock_guard lock(mutex_);
    folders_.push_back(path);
}

void TemporaryFiles::RemoveFolder(const QByteArray& path) {
    const std::lock_guard lock(mutex_);
    std::erase(folders_, path);
}

void TemporaryFiles::Watch() {
    pollfd watched[2] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            continue;  // EINTR
        }
        // Stop goes first: a signal that came with it stays pending until the destructor unblocks
        // it.
        if (watched[1].revents != 0) {
            return;
        }
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) == sizeof info) {
            // Held to the end, so nothing new is made meanwhile.
            mutex_.lock();
            // SIGINT is 2, so the status after it is 130.
            RemoveAll();
            ::_exit(128 + static_cast<int>(info.ssi_signo));
        }
    }
}

// The caller must hold mutex_. A listed file may not exist yet, so a failed unlink is ignored.
void TemporaryFiles::RemoveAll() {
    for (const File& f : files_) {
        ::unlinkat(f.folder, f.name.constData(), 0);
    }
    for (const QByteArray& folder : folders_) {
        ::nftw(folder.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

}  // namespace KolveReport
