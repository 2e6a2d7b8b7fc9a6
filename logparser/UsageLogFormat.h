// The layout of the server's binary usage log, shared by the reader and the
// generator of test logs. Offsets are from the start of an entry; numbers are
// little-endian.
//
// An entry is a fixed header of 36 bytes, CR LF, 37 skipped bytes, the time
// of the request (8 characters and a NUL) and seven NUL-ended strings: site
// address, web path, document, user, then three the import never reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace DUVEzo::UsageLogFormat {

inline constexpr std::size_t kTotalLengthAt = 6;
// The lengths of strings 1 to 3, then the four of strings 4 to 7, whose order
// among themselves nothing depends on.
inline constexpr std::size_t kSiteUrlLengthAt = 8;
inline constexpr std::size_t kWebPathLengthAt = 10;
inline constexpr std::size_t kDocumentPathLengthAt = 12;
inline constexpr std::size_t kMoreLengthsAt = 22;
inline constexpr std::size_t kMoreLengthCount = 4;
inline constexpr std::array<std::size_t, 7> kStringLengthAt = {8, 10, 12, 22, 24, 26, 28};

inline constexpr std::size_t kHeaderSize = 36;
inline constexpr std::size_t kCarriageReturnAt = 36;
inline constexpr std::size_t kLineFeedAt = 37;
inline constexpr std::size_t kTimeOfDayAt = 75;
inline constexpr std::size_t kTimeOfDaySize = 9;  // with its NUL
inline constexpr std::size_t kSiteUrlAt = 84;     // strings 1 to 7 follow in order
inline constexpr std::size_t kStringCount = 7;

// Header, CR LF, the skipped block, the time and one NUL per string: the
// length of an entry whose seven strings are empty.
inline constexpr std::uint32_t kMinEntryLength = 91;
inline constexpr std::uint32_t kMaxEntryLength = 2048;
inline constexpr std::uint64_t kMaxFileSize = 1'000'000'000;

static_assert(kSiteUrlAt + kStringCount == kMinEntryLength);
static_assert(kTimeOfDayAt + kTimeOfDaySize == kSiteUrlAt);
static_assert(kStringLengthAt[3] == kMoreLengthsAt);

}  // namespace DUVEzo::UsageLogFormat
