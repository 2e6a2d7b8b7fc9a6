/*
 * Turns the inotify events of one folder into a list of changes by file name. The constructor
 * opens a non-blocking descriptor and puts a single watch on it; each Read then drains the queue
 * into the caller's list. The descriptor lives as long as the object, and closing it ends the
 * watch too.
 */
#include "FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace KolveImport {
namespace {

// Renames and deletions of the folder itself arrive on its own watch;
// IN_IGNORED follows them (and an unmount) when the watch ends.
constexpr std::uint32_t kWritten = IN_CREATE | IN_MODIFY | IN_MOVED_TO;
constexpr std::uint32_t kGone = IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

FolderWatch::FolderWatch(const std::string& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch " + folder);
    }
    watch_ = ::inotify_add_watch(fd_, folder.c_str(),
                                 kWritten | kGone | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch_ < 0) {
        // Saved first, as close may overwrite errno. The descriptor is closed here because no
        // destructor runs when a constructor throws.
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "cannot watch " + folder);
    }
}

FolderWatch::~FolderWatch() {
    ::close(fd_);
}

void FolderWatch::Read(std::vector<FolderChange>& changes) {
    changes.clear();
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;  // EAGAIN: all read
        }
        // One read can return several events back to back, each a header and len bytes of name: a
        // 16-byte header with len 16 moves at on by 32.
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer_.data() + at, sizeof event);
            const char* name = buffer_.data() + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            FolderChange change;
            // Overflow and folder events carry no name, so they are tested before the empty-name
            // check, which would drop them.
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                change.kind = FolderChange::Kind::Overflow;
            } else if ((event.mask & kFolderGone) != 0) {
                change.kind = FolderChange::Kind::FolderGone;
            } else if (event.len == 0) {
                continue;
            } else {
                change.kind = (event.mask & kGone) != 0 ? FolderChange::Kind::Gone
                                                        : FolderChange::Kind::Written;
                change.name = name;  // NUL-padded to len
            }
            changes.push_back(std::move(change));
        }
    }
}

}  // namespace KolveImport
