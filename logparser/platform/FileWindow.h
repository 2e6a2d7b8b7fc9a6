// A private copy of a stretch of a file, read as the walk reaches it and slid
// forward behind it. Nothing here is shared with the file, so the file being
// cut short or replaced under the walk shows as bytes that are missing, never
// as a fault, and writing into the copy never reaches the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace DUVEzo::platform {

// The signature of pread, so tests can stand in a file that fails or shrinks.
using ReadFunction = ssize_t (*)(int, void*, std::size_t, off_t);

class FileWindow {
  public:
    // The most the window holds; a file that is smaller gets a smaller one.
    static constexpr std::size_t kCapacity = 1 << 20;

    explicit FileWindow(ReadFunction read = &::pread) : read_(read) {}

    // Takes the first stretch of a file of the given size (not 0). False when
    // the memory cannot be had or the file cannot be read at all; the window
    // then stays closed. The descriptor stays the caller's.
    bool Open(int fd, std::uint64_t fileSize);
    void Reset();
    bool IsOpen() const { return buffer_ != nullptr; }

    // The bytes from offset on, at least want of them unless the file no
    // longer gives them, which the count then says. want is at most the
    // smaller of the capacity and the file's size. Valid until the next call.
    std::size_t Fetch(std::uint64_t offset, std::size_t want, unsigned char*& data) {
        if (Holds(offset, want)) {
            data = buffer_.get() + (offset - start_);
            return static_cast<std::size_t>(end_ - offset);
        }
        return Refill(offset, data);
    }

    // Whether Fetch(offset, want) is served from what is held; when it is
    // not, the window slides and drops what lies before offset.
    bool Holds(std::uint64_t offset, std::size_t want) const {
        return offset >= start_ && offset + want <= end_;
    }
    // The held bytes [offset, offset + size), or null when they are not all
    // held; never reads or slides.
    const unsigned char* Held(std::uint64_t offset, std::size_t size) const {
        return Holds(offset, size) ? buffer_.get() + (offset - start_) : nullptr;
    }

  private:
    std::size_t Refill(std::uint64_t offset, unsigned char*& data);
    // Reads behind what the window holds until it is full or the file gives no
    // more; false when a read failed.
    bool Fill();

    ReadFunction read_;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t capacity_ = 0;
    std::uint64_t start_ = 0;  // file offsets of the bytes held
    std::uint64_t end_ = 0;
};

}  // namespace DUVEzo::platform
