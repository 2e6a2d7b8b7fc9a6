// A 64-bit hash of a file's content (XXH64, seed 0), read in chunks so that
// a log of any size costs the same memory.
#pragma once

#include <DUVEzo/ContentHash.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace KolveImport {

using Xxh64 = DUVEzo::Xxh64;

struct FileFingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::string HashText() const;  // 16 lower-case hex digits
};

// Nullopt when the file cannot be read; the import then reports why.
std::optional<FileFingerprint> Fingerprint(const std::filesystem::path& path);

}  // namespace KolveImport
