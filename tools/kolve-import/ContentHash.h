// A 64-bit hash of a file's content (XXH64, seed 0), read in chunks so that
// a log of any size costs the same memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace KolveImport {

class Xxh64 {
  public:
    explicit Xxh64(std::uint64_t seed = 0);
    void Update(const void* data, std::size_t size);
    std::uint64_t Digest() const;

  private:
    std::array<std::uint64_t, 4> lanes_;
    std::array<unsigned char, 32> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalSize_ = 0;
    std::uint64_t seed_;
};

struct FileFingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::string HashText() const;  // 16 lower-case hex digits
};

// Nullopt when the file cannot be read; the import then reports why.
std::optional<FileFingerprint> Fingerprint(const std::filesystem::path& path);

}  // namespace KolveImport
