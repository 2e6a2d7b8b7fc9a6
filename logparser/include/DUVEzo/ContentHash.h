// The import's content hash (XXH64, seed 0) of a log's bytes, and a file's
// prefix hashed as far as asked, so a record can tell whether the bytes it
// covered are still the log's first bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <DUVEzo/Export.h>

namespace DUVEzo {

class KOLVE_PARSER_EXPORT Xxh64 {
  public:
    explicit Xxh64(std::uint64_t seed = 0);
    void Update(const void* data, std::size_t size);
    // The hash of everything given so far; more may follow.
    std::uint64_t Digest() const;

  private:
    std::array<std::uint64_t, 4> lanes_;
    std::array<unsigned char, 32> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalSize_ = 0;
    std::uint64_t seed_;
};

// 16 lower-case hex digits.
KOLVE_PARSER_EXPORT std::string HashText(std::uint64_t hash);

// Reads a file from its start in chunks and hashes it up to an offset, then
// on to a later one; constant memory.
class KOLVE_PARSER_EXPORT FilePrefixHash {
  public:
    FilePrefixHash() = default;
    ~FilePrefixHash();
    FilePrefixHash(const FilePrefixHash&) = delete;
    FilePrefixHash& operator=(const FilePrefixHash&) = delete;

    // False when the file cannot be opened. A FIFO or device opens without
    // waiting; reading one then simply fails.
    bool Open(const std::string& path);
    // False when the file ends before offset or cannot be read.
    bool HashTo(std::uint64_t offset);
    std::uint64_t Offset() const { return offset_; }
    std::uint64_t Digest() const { return hash_.Digest(); }
    // The hash as far as Offset(), to go on with.
    const Xxh64& State() const { return hash_; }

  private:
    int fd_ = -1;
    std::uint64_t offset_ = 0;
    Xxh64 hash_;
    std::vector<unsigned char> chunk_ = std::vector<unsigned char>(1 << 20);
};

}  // namespace DUVEzo
