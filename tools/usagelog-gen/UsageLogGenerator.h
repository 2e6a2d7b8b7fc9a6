// Writes binary SharePoint usage logs of any size for demos, tests and
// benchmarks: deterministic from a seed, streamed in constant memory, with
// malformed entries placed on request.
//
// The logs are of one site, reached under several host names (see SiteHosts);
// FarmTopologyJson gives the farm file under which an import recognises all
// of them. Every entry's strings 1 to 4 are site address, web path, document
// and user (windows-1252); strings 5 to 7 are query string, referrer and user
// agent.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace UsageLogGen {

// A malformed entry, and the result code an import gives when it is the
// first one of the log.
enum class Defect {
    TooLong,            // L of 2049: -10
    BadCarriageReturn,  // byte 36 is not CR: -11
    BadLineFeed,        // byte 37 is not LF: -12
    SwappedCrLf,        // LF CR at 36/37: -11
    LengthMismatch,     // TotalLength is L + 1: -13
    Truncated,          // the entry is cut short and ends the file: -13
    TrailingBytes,      // 1 to 36 stray bytes end the file: ignored, 1
};

// "too-long", "bad-cr", "bad-lf", "swapped-crlf", "length-mismatch",
// "truncated", "trailing".
std::string_view DefectName(Defect kind);
std::optional<Defect> DefectFromName(std::string_view name);
std::int32_t ExpectedResult(Defect kind);
const std::vector<Defect>& AllDefects();

struct DefectAt {
    Defect kind;
    // The entry that is malformed (0 is the first). For Truncated and
    // TrailingBytes the file ends there: Truncated cuts that entry short;
    // TrailingBytes writes its stray bytes in place of it. Unset: after the
    // last entry for TrailingBytes, the last entry for the others.
    std::optional<std::uint64_t> index;
};
// "KIND" or "KIND@INDEX"; nullopt when it is neither.
std::optional<DefectAt> ParseDefectAt(std::string_view text);

struct Options {
    std::uint64_t entries = 1000;
    std::uint64_t seed = 1;
    std::vector<DefectAt> defects;
};

// The site of the logs. Its root web is RootWebUrl; sub-webs are the
// non-empty WebPaths below it.
inline constexpr std::string_view RootWebUrl = "http://portal";
inline constexpr std::string_view ComputerName = "SRV01";
// Host names of the site as they appear in SiteUrl. With the farm file all
// are the site; without one only those that differ from RootWebUrl in case.
inline constexpr std::array<std::string_view, 6> SiteHosts = {
    "http://portal",   "http://Portal", "http://PORTAL.example.com",
    "http://10.0.0.5", "http://srv01",  "http://portal:8080"};
// A second virtual server of the farm; its entries belong to no web of the
// site.
inline constexpr std::string_view ForeignHost = "http://extranet";
// WebPath values: "" is the root web.
inline constexpr std::array<std::string_view, 4> WebPaths = {"", "sites/team",
                                                             "sites/team/projects", "sites/hr"};
// DocumentPath values (windows-1252 bytes). Lists: "Lists/Tasks",
// "Lists/Announcements", "Shared Documents".
const std::vector<std::string>& DocumentPaths();
const std::vector<std::string>& UserNames();

// One import of a generated log, for ExpectedRows.
struct ImportQuery {
    bool visits = true;        // "List Visits", else the hits summary
    std::string_view webPath;  // one of WebPaths: the web of webURL
    std::string_view folder;   // RootFolderName
    std::int32_t type = 1;
    bool withFarm = true;  // imported with FarmTopologyJson
};

// What a log holds: entries handed out before the first fatal defect, by
// host, web and document.
class Tally {
  public:
    Tally();
    void Count(std::size_t host, std::size_t web, std::size_t document);
    // Rows an import of the log adds (when its table is open).
    std::uint64_t ExpectedRows(const ImportQuery& query) const;
    std::uint64_t Entries() const { return entries_; }

  private:
    std::size_t Index(std::size_t host, std::size_t web, std::size_t document) const;
    std::vector<std::uint64_t> counts_;
    std::uint64_t entries_ = 0;
};

struct Summary {
    std::uint64_t entriesWritten = 0;  // whole entries, malformed ones too
    std::uint64_t bytesWritten = 0;
    std::int32_t expectedResult = 1;  // of an import of the whole log
    Tally handedOut;                  // entries an import walks before its result
};

class Generator {
  public:
    explicit Generator(Options options);
    // Streams the log; throws std::runtime_error when writing fails (a
    // std::system_error when the system gave its reason).
    Summary Write(std::ostream& out) const;
    // Writes the log to a file, replacing it.
    Summary WriteFile(const std::filesystem::path& path) const;

  private:
    Options options_;
};

// The farm topology (JSON) under which every host of SiteHosts is the site.
std::string FarmTopologyJson();
void WriteFarmFile(const std::filesystem::path& path);

}  // namespace UsageLogGen
