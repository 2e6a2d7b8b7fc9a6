// A file descriptor, closed when its owner goes.
#pragma once

#include <utility>

namespace DUVEzo::platform {

// Owns one descriptor and hands it on by move, leaving -1 behind so that a moved-from owner has
// nothing to close.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // A self-move must skip Reset, which would close the descriptor being kept.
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

}  // namespace DUVEzo::platform
