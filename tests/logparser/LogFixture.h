// Writing usage logs, farm files and temporary folders for the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace logtest {

// One entry as the server would write it; texts are raw windows-1252 bytes.
struct Entry {
    std::string siteUrl;
    std::string webPath;
    std::string documentPath;
    std::string userName = "DOMAIN\\user";
    std::string timeOfDay = "10:20:30";
    std::array<std::string, 3> more = {"ref", "agent", "q"};  // strings 5 to 7
};

// The entry's bytes with every length and the carriage return and line feed
// set right; tests break them on purpose afterwards.
std::string Encode(const Entry& entry);
std::string Encode(const std::vector<Entry>& entries);

// Offsets in an encoded entry that tests poke at.
constexpr std::size_t kTotalLengthAt = 6;
constexpr std::size_t kSiteUrlLengthAt = 8;
constexpr std::size_t kSiteUrlAt = 84;
void PutU16(std::string& bytes, std::size_t at, std::uint16_t value);

// A private folder, removed with everything in it at the end of the test.
using TempDir = kolve_test::TempFolder;

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Open descriptors of this process.
int OpenDescriptorCount();

}  // namespace logtest
