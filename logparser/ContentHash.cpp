/*
 * Computes the 64-bit xxHash (XXH64) of a byte stream, and of the first bytes of a file. Input is
 * consumed in 32-byte blocks, one 8-byte word to each of four lanes, and what does not fill a
 * block waits in a buffer. The digest folds the lanes together with that rest, so how the input
 * was split over calls does not change it. The file reader feeds the same hash chunk by chunk and
 * remembers its offset, so a longer prefix costs only the bytes not yet read.
 */
#include "DUVEzo/ContentHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace DUVEzo {
namespace {

constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t P3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ull;

constexpr std::uint64_t Rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// The hash reads its input as little-endian words; memcpy compiles to one load.
template <typename Word>
Word ReadLittle(const unsigned char* p) {
    Word v;
    std::memcpy(&v, p, sizeof v);
    // The bytes 01 02 03 04 must give 0x04030201 on either kind of machine, or stored hashes would
    // differ between them.
    if constexpr (std::endian::native == std::endian::big) {
        Word swapped = 0;
        for (std::size_t i = 0; i < sizeof v; ++i) {
            swapped = static_cast<Word>(swapped << 8) | p[sizeof v - 1 - i];
        }
        v = swapped;
    }
    return v;
}

std::uint64_t Read64(const unsigned char* p) {
    return ReadLittle<std::uint64_t>(p);
}
std::uint32_t Read32(const unsigned char* p) {
    return ReadLittle<std::uint32_t>(p);
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t lane) {
    acc += lane * P2;
    acc = Rotl(acc, 31);
    return acc * P1;
}

std::uint64_t Merge(std::uint64_t acc, std::uint64_t lane) {
    acc ^= Round(0, lane);
    return acc * P1 + P4;
}

}  // namespace

Xxh64::Xxh64(std::uint64_t seed)
    : lanes_{seed + P1 + P2, seed + P2, seed, seed - P1}, seed_(seed) {}

void Xxh64::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    totalSize_ += size;
    if (pendingSize_ > 0) {
        // With 10 bytes waiting, an update of 40 gives 22 to complete the block; the other 18 end
        // up waiting in their turn.
        const std::size_t take = std::min(size, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        size -= take;
        if (pendingSize_ < pending_.size()) {
            return;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            lanes_[i] = Round(lanes_[i], Read64(pending_.data() + 8 * i));
        }
        pendingSize_ = 0;
    }
    // The lanes stay in registers: stores through the lanes could otherwise
    // alias the bytes read.
    std::uint64_t v1 = lanes_[0];
    std::uint64_t v2 = lanes_[1];
    std::uint64_t v3 = lanes_[2];
    std::uint64_t v4 = lanes_[3];
    while (size >= 32) {
        v1 = Round(v1, Read64(p));
        v2 = Round(v2, Read64(p + 8));
        v3 = Round(v3, Read64(p + 16));
        v4 = Round(v4, Read64(p + 24));
        p += 32;
        size -= 32;
    }
    lanes_ = {v1, v2, v3, v4};
    // The buffer is empty by now and fewer than 32 bytes remain, so they fit.
    std::memcpy(pending_.data(), p, size);
    pendingSize_ = size;
}

// Works on copies and changes no state, so a digest can be taken midway and updates can go on
// after it.
std::uint64_t Xxh64::Digest() const {
    std::uint64_t h;
    // Below 32 bytes no block has reached the lanes, so the seed stands in for them.
    if (totalSize_ >= 32) {
        h = Rotl(lanes_[0], 1) + Rotl(lanes_[1], 7) + Rotl(lanes_[2], 12) + Rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) {
            h = Merge(h, lane);
        }
    } else {
        h = seed_ + P5;
    }
    h += totalSize_;
    const unsigned char* p = pending_.data();
    std::size_t left = pendingSize_;
    // A rest of 15 bytes goes in as one 8-byte word, one 4-byte word and three single bytes.
    while (left >= 8) {
        h ^= Round(0, Read64(p));
        h = Rotl(h, 27) * P1 + P4;
        p += 8;
        left -= 8;
    }
    if (left >= 4) {
        h ^= static_cast<std::uint64_t>(Read32(p)) * P1;
        h = Rotl(h, 23) * P2 + P3;
        p += 4;
        left -= 4;
    }
    while (left > 0) {
        h ^= *p * P5;
        h = Rotl(h, 11) * P1;
        ++p;
        --left;
    }
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

std::string HashText(std::uint64_t hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the lowest four bits at the right end, keeping leading zeros: 0xAB ends a text of
    // 14 zeros and "ab".
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[(hash >> (4 * (15 - i))) & 0xF];
    }
    return text;
}

FilePrefixHash::~FilePrefixHash() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FilePrefixHash::Open(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd_ >= 0;
}

// Offsets should not go down between calls: one already passed reads nothing and gives true, while
// the hash still covers everything up to offset_.
bool FilePrefixHash::HashTo(std::uint64_t offset) {
    if (fd_ < 0) {
        return false;
    }
    while (offset_ < offset) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk_.size(), offset - offset_));
        const ssize_t got = ::pread(fd_, chunk_.data(), want, static_cast<off_t>(offset_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The file ended before the offset, or the read failed; bytes hashed so far stay counted.
        if (got <= 0) {
            return false;
        }
        hash_.Update(chunk_.data(), static_cast<std::size_t>(got));
        offset_ += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace DUVEzo
