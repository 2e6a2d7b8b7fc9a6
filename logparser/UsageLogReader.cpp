#include "UsageLogReader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <bit>
#include <cstring>

#include "Cp1252.h"

namespace DUVEzo {
namespace {

// Where the fixed parts of an entry lie, from its start.
constexpr std::size_t kTotalLengthAt = 6;
constexpr std::size_t kSiteUrlLengthAt = 8;
constexpr std::size_t kWebPathLengthAt = 10;
constexpr std::size_t kDocumentPathLengthAt = 12;
constexpr std::size_t kMoreLengthsAt = 22;  // four lengths of strings 4 to 7
constexpr std::size_t kCarriageReturnAt = 36;
constexpr std::size_t kLineFeedAt = 37;
constexpr std::size_t kTimeOfDayAt = 75;
constexpr std::size_t kSiteUrlAt = 84;

std::uint32_t U16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

// Offset of the first NUL in p[0, n), or n. Texts are short, so a word at a
// time inline beats a call to memchr.
std::size_t FindNul(const char* p, std::size_t n) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // The lowest flagged byte is always the first zero byte.
            if (std::uint64_t zero = (word - kOnes) & ~word & kHighs) {
                return i + static_cast<std::size_t>(std::countr_zero(zero) / 8);
            }
        }
    }
    while (i < n && p[i] != 0) {
        ++i;
    }
    return i;
}

// A text runs to its first NUL; one that has none ends with its entry, so
// nothing past the entry is ever read.
std::string_view TextAt(const unsigned char* entry, std::size_t at, std::size_t entryLength) {
    const char* start = reinterpret_cast<const char*>(entry) + at;
    return {start, FindNul(start, entryLength - at)};
}

}  // namespace

void DecodeEntry(const UsageLogEntryView& view, UsageLogEntry& entry) {
    AssignCp1252AsUtf8(view.SiteUrl, entry.SiteUrl);
    AssignCp1252AsUtf8(view.WebPath, entry.WebPath);
    AssignCp1252AsUtf8(view.DocumentPath, entry.DocumentPath);
    AssignCp1252AsUtf8(view.UserName, entry.UserName);
    AssignCp1252AsUtf8(view.TimeOfDay, entry.TimeOfDay);
}

UsageLogEntryText TextOf(const UsageLogEntry& entry) {
    return {entry.SiteUrl, entry.WebPath, entry.DocumentPath, entry.UserName, entry.TimeOfDay};
}

const UsageLogEntryText& EntryDecoder::Decode(const UsageLogEntryView& view) {
    text_.SiteUrl = Cp1252AsUtf8(view.SiteUrl, siteUrl_);
    text_.WebPath = Cp1252AsUtf8(view.WebPath, webPath_);
    text_.DocumentPath = Cp1252AsUtf8(view.DocumentPath, documentPath_);
    text_.UserName = Cp1252AsUtf8(view.UserName, userName_);
    text_.TimeOfDay = Cp1252AsUtf8(view.TimeOfDay, timeOfDay_);
    return text_;
}

std::int32_t UsageLogReader::OpenLog(const std::string& filePath) {
    CloseLog();
    if (filePath.find('\0') != std::string::npos) {
        return kOpenFailed;
    }
    // O_NONBLOCK so that a FIFO cannot hold the open; only regular files pass.
    platform::UniqueFd fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen()) {
        return kOpenFailed;
    }
    struct stat st {};
    bool statOk = ::fstat(fd.Get(), &st) == 0;
    if (statOk && !S_ISREG(st.st_mode)) {
        return kOpenFailed;
    }
    // No sharing: an exclusive lock taken without waiting; whoever holds the
    // file locked keeps it.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return kOpenFailed;
    }
    if (!statOk || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        return kTooLarge;
    }
    if (st.st_size == 0) {
        return kEmpty;
    }
    platform::PrivateView view;
    if (!view.Map(fd.Get(), static_cast<std::size_t>(st.st_size), map_)) {
        return kMapFailed;
    }
    file_ = std::move(fd);
    view_ = std::move(view);
    position_ = 0;
    return kOpened;
}

std::int32_t UsageLogReader::NextEntry(UsageLogEntry& entry) {
    UsageLogEntryView view;
    std::int32_t result = NextEntry(view);
    if (result == kEntry) {
        DecodeEntry(view, entry);
    }
    return result;
}

std::int32_t UsageLogReader::NextEntry(UsageLogEntryView& entry) {
    if (!view_.IsMapped()) {
        return kEndOfLog;
    }
    const std::size_t remaining = view_.Size() - position_;
    // Fewer than 37 bytes left: stray bytes after the last entry, not an error.
    if (remaining <= kHeaderSize) {
        return kEndOfLog;
    }
    unsigned char* e = view_.Data() + position_;
    const std::uint32_t siteUrlLength = U16(e + kSiteUrlLengthAt);
    const std::uint32_t webPathLength = U16(e + kWebPathLengthAt);
    const std::uint32_t documentPathLength = U16(e + kDocumentPathLengthAt);
    std::uint32_t length = kMinEntryLength + siteUrlLength + webPathLength + documentPathLength;
    for (std::size_t i = 0; i < 4; ++i) {
        length += U16(e + kMoreLengthsAt + 2 * i);
    }

    if (length > kMaxEntryLength) {
        return Fail(kTooLong);
    }
    if (e[kCarriageReturnAt] != 13) {
        return Fail(kNoCarriageReturn);
    }
    // A byte the file does not hold is not a line feed.
    if (remaining <= kLineFeedAt || e[kLineFeedAt] != 10) {
        return Fail(kNoLineFeed);
    }
    // An entry longer than what is left of the file has a length that does
    // not match the file: the same code as a TotalLength that does not match.
    if (U16(e + kTotalLengthAt) != length || length > remaining) {
        return Fail(kLengthMismatch);
    }

    // String 1 ends at its declared length whatever the file holds there.
    // The byte is written only when needed, so pages that already hold the
    // NUL are never copied.
    unsigned char& siteUrlEnd = e[kSiteUrlAt + siteUrlLength];
    if (siteUrlEnd != 0) {
        siteUrlEnd = 0;
    }

    const std::size_t webPathAt = kSiteUrlAt + siteUrlLength + 1;
    const std::size_t documentPathAt = webPathAt + webPathLength + 1;
    const std::size_t userNameAt = documentPathAt + documentPathLength + 1;
    entry.TimeOfDay = TextAt(e, kTimeOfDayAt, length);
    entry.SiteUrl = TextAt(e, kSiteUrlAt, length);
    entry.WebPath = TextAt(e, webPathAt, length);
    entry.DocumentPath = TextAt(e, documentPathAt, length);
    entry.UserName = TextAt(e, userNameAt, length);
    position_ += length;
    return kEntry;
}

void UsageLogReader::CloseLog() {
    view_.Reset();
    file_.Reset();
    position_ = 0;
}

std::int32_t UsageLogReader::Fail(std::int32_t code) {
    // A bad entry ends the walk: the view goes before the file.
    CloseLog();
    return code;
}

}  // namespace DUVEzo
