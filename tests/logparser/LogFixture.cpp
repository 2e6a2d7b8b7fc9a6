/*
 * Builds usage log entries byte by byte for the tests, and offers small helpers for files and open
 * descriptors. An entry is a fixed part of 84 bytes holding lengths, a line end and a time,
 * followed by seven strings that each end in NUL. Encode lays out one entry or joins several, and
 * WriteFile stores the result unchanged.
 */
#include "LogFixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace logtest {

// Low byte first: 300 (0x012C) is stored as 2C 01. Both positions must already exist in the
// string.
void PutU16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

std::string Encode(const Entry& entry) {
    // Filler that is neither NUL nor CR/LF, so nothing passes by accident.
    std::string bytes(84, '\x5A');
    // 91 is the 84 fixed bytes plus seven terminators. Strings of 13, 7, 8 and 2 characters with
    // three empty ones make 121. The fields hold 16 bits, so an entry has to stay below 65536
    // bytes.
    const std::uint32_t total = 91 + entry.siteUrl.size() + entry.webPath.size() +
                                entry.documentPath.size() + entry.userName.size() +
                                entry.more[0].size() + entry.more[1].size() + entry.more[2].size();
    PutU16(bytes, 6, static_cast<std::uint16_t>(total));
    PutU16(bytes, 8, static_cast<std::uint16_t>(entry.siteUrl.size()));
    PutU16(bytes, 10, static_cast<std::uint16_t>(entry.webPath.size()));
    PutU16(bytes, 12, static_cast<std::uint16_t>(entry.documentPath.size()));
    // The four lengths of strings 4 to 7 in an order other than the strings'.
    PutU16(bytes, 22, static_cast<std::uint16_t>(entry.more[2].size()));
    PutU16(bytes, 24, static_cast<std::uint16_t>(entry.userName.size()));
    PutU16(bytes, 26, static_cast<std::uint16_t>(entry.more[0].size()));
    PutU16(bytes, 28, static_cast<std::uint16_t>(entry.more[1].size()));
    bytes[36] = '\r';
    bytes[37] = '\n';
    std::string time = entry.timeOfDay;
    // Cut or padded to exactly eight characters, or the replacement would change the length of the
    // fixed part and shift the strings.
    time.resize(8, ' ');
    bytes.replace(75, 8, time);
    bytes[83] = '\0';
    for (const std::string* text :
         {&entry.siteUrl, &entry.webPath, &entry.documentPath, &entry.userName, &entry.more[0],
          &entry.more[1], &entry.more[2]}) {
        bytes += *text;
        bytes += '\0';
    }
    // Catches a layout changed without its length formula, or the other way round.
    if (bytes.size() != total) {
        throw std::logic_error("entry encoding is off");
    }
    return bytes;
}

std::string Encode(const std::vector<Entry>& entries) {
    std::string bytes;
    for (const Entry& e : entries) {
        bytes += Encode(e);
    }
    return bytes;
}

// Binary mode keeps CR and LF bytes as they are. A file that could not be opened is caught by the
// check after the write as well.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A missing file gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads Linux's /proc, skipping "." and "..". Listing the folder opens a descriptor that is itself
// listed: with 0, 1 and 2 open it counts 4 and returns 3.
int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* d = ::readdir(dir)) {
        if (d->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1;  // the directory's own descriptor
}

}  // namespace logtest
