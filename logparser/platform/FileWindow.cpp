#include "platform/FileWindow.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace DUVEzo::platform {

bool FileWindow::Open(int fd, std::uint64_t fileSize) {
    Reset();
    capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(kCapacity, fileSize));
    buffer_.reset(new (std::nothrow) unsigned char[capacity_]);
    if (buffer_ == nullptr) {
        return false;
    }
    fd_ = fd;
    fileSize_ = fileSize;
    // The walk goes front to back once; let the kernel read ahead.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!Fill()) {
        Reset();
        return false;
    }
    return true;
}

void FileWindow::Reset() {
    buffer_.reset();
    capacity_ = 0;
    fd_ = -1;
    fileSize_ = 0;
    start_ = 0;
    end_ = 0;
}

std::size_t FileWindow::Refill(std::uint64_t offset, unsigned char*& data) {
    // What is held from offset on stays and moves to the front; the rest is
    // read behind it.
    std::size_t kept = 0;
    if (offset >= start_ && offset < end_) {
        kept = static_cast<std::size_t>(end_ - offset);
        std::memmove(buffer_.get(), buffer_.get() + (offset - start_), kept);
    }
    start_ = offset;
    end_ = offset + kept;
    // The window fills as far as it goes, at least want bytes unless the file
    // gives no more; a failed read leaves it short, which the count says.
    Fill();
    data = buffer_.get();
    return static_cast<std::size_t>(end_ - start_);
}

bool FileWindow::Fill() {
    while (end_ < fileSize_ && end_ - start_ < capacity_) {
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(capacity_ - (end_ - start_), fileSize_ - end_));
        const ssize_t got =
            read_(fd_, buffer_.get() + (end_ - start_), room, static_cast<off_t>(end_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;  // the file is shorter than it was
        }
        end_ += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace DUVEzo::platform
