/*
 * Reads a file to its end in pieces of 1 MiB, feeding each to a running XXH64 hash and a byte
 * count, and gives back both, or nothing on an open or read error.
 */
#include "ContentHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace KolveImport {

std::string FileFingerprint::HashText() const {
    return DUVEzo::HashText(hash);
}

std::optional<FileFingerprint> Fingerprint(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    Xxh64 hash;
    FileFingerprint print;
    std::vector<unsigned char> chunk(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Leaves the loop rather than returning, so that the descriptor is still closed below.
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        hash.Update(chunk.data(), static_cast<std::size_t>(got));
        // Counted from the bytes hashed, so size and hash describe the same content.
        print.size += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    print.hash = hash.Digest();
    return print;
}

}  // namespace KolveImport
