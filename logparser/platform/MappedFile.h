// Owners of the two system resources behind a mapped usage log: the file
// descriptor and the private view of the file.
#pragma once

#include <sys/mman.h>
#include <sys/types.h>

#include <cstddef>
#include <utility>

namespace DUVEzo::platform {

// A file descriptor, closed when the owner goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Reset();

  private:
    int fd_ = -1;
};

// The signature of mmap, so tests can stand in a mapping that fails.
using MapFunction = void* (*)(void*, std::size_t, int, int, int, off_t);

// A copy-on-write view of a whole file: writable, but what is written goes to
// pages of the process's own and never reaches the file.
class PrivateView {
  public:
    PrivateView() = default;
    ~PrivateView() { Reset(); }
    PrivateView(PrivateView&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    PrivateView& operator=(PrivateView&& other) noexcept {
        if (this != &other) {
            Reset();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    PrivateView(const PrivateView&) = delete;
    PrivateView& operator=(const PrivateView&) = delete;

    // False when the system refused the mapping; the view stays empty.
    bool Map(int fd, std::size_t size, MapFunction map = &::mmap);
    void Reset();

    unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool IsMapped() const { return data_ != nullptr; }

  private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace DUVEzo::platform
