// Reader of the server's binary usage log: reads the file into a private
// window as the walk goes and hands out its entries one at a time, checking
// each on arrival.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DUVEzo/ContentHash.h"

#include "UsageLogFormat.h"
#include "platform/FileWindow.h"
#include "platform/UniqueFd.h"

namespace DUVEzo {

// One decoded entry, in UTF-8.
struct UsageLogEntry {
    std::string SiteUrl;
    std::string WebPath;
    std::string DocumentPath;
    std::string UserName;
    std::string TimeOfDay;
};

// The same texts where they lie in the reader's copy, still windows-1252.
// Valid until the next call on the reader.
struct UsageLogEntryView {
    std::string_view SiteUrl;
    std::string_view WebPath;
    std::string_view DocumentPath;
    std::string_view UserName;
    std::string_view TimeOfDay;
    // The texts known to be ASCII, one bit each in the order above, as the
    // reader saw while it looked for their ends; 0 tells nothing.
    std::uint8_t AsciiTexts = 0;
};

// Converts the texts of a view into an entry, reusing the entry's storage.
void DecodeEntry(const UsageLogEntryView& view, UsageLogEntry& entry);

// The texts of an entry in UTF-8, without owning them.
struct UsageLogEntryText {
    std::string_view SiteUrl;
    std::string_view WebPath;
    std::string_view DocumentPath;
    std::string_view UserName;
    std::string_view TimeOfDay;
};

// The texts of an entry as they are.
UsageLogEntryText TextOf(const UsageLogEntry& entry);

// Decodes views for the walk: an ASCII text (nearly all of them) is handed
// on where it lies in the reader's copy, so only the others are copied.
class EntryDecoder {
  public:
    // Valid until the next call here or on the reader.
    const UsageLogEntryText& Decode(const UsageLogEntryView& view);

  private:
    std::string siteUrl_, webPath_, documentPath_, userName_, timeOfDay_;
    UsageLogEntryText text_;
};

class UsageLogReader {
  public:
    // Results of OpenLog.
    static constexpr std::int32_t kOpened = 0;
    static constexpr std::int32_t kOpenFailed = -1;  // missing, no access, locked, no file
    static constexpr std::int32_t kTooLarge = -2;    // over the limit, or size unreadable
    static constexpr std::int32_t kEmpty = -3;
    static constexpr std::int32_t kMapFailed = -4;  // no memory for the copy, or unreadable
    // Results of NextEntry.
    static constexpr std::int32_t kEntry = 1;
    static constexpr std::int32_t kEndOfLog = 0;
    static constexpr std::int32_t kTooLong = -10;  // L over 2048
    static constexpr std::int32_t kNoCarriageReturn = -11;
    static constexpr std::int32_t kNoLineFeed = -12;  // also: byte 37 past the end
    // Also: an entry that runs past the end of the file, or past what is left
    // of it when it was cut short during the walk.
    static constexpr std::int32_t kLengthMismatch = -13;

    static constexpr std::uint64_t kMaxFileSize = UsageLogFormat::kMaxFileSize;
    static constexpr std::uint32_t kMaxEntryLength = UsageLogFormat::kMaxEntryLength;
    static constexpr std::uint32_t kHeaderSize = UsageLogFormat::kHeaderSize;
    static constexpr std::uint32_t kMinEntryLength = UsageLogFormat::kMinEntryLength;

    UsageLogReader() = default;
    // For tests: the read call to use instead of pread.
    explicit UsageLogReader(platform::ReadFunction read) : window_(read) {}
    ~UsageLogReader() = default;
    UsageLogReader(const UsageLogReader&) = delete;
    UsageLogReader& operator=(const UsageLogReader&) = delete;

    // 0, or -1..-4 with nothing left open. The path goes to the system as is.
    std::int32_t OpenLog(const std::string& filePath);
    // kEntry with the entry filled in, kEndOfLog, or -10..-13 after which
    // the reader has released the file. A closed reader is at its end.
    std::int32_t NextEntry(UsageLogEntry& entry);
    std::int32_t NextEntry(UsageLogEntryView& entry);
    // After OpenLog: the walk goes on from offset, which must be where an
    // entry starts (or the end of the file). 0, or kOpenFailed when the log
    // is not open or offset lies past its end (nothing changes then).
    std::int32_t StartAt(std::uint64_t offset);
    // Drops the copy, then closes the file. Safe to call when closed.
    void CloseLog();

    // From here on the walk also hashes the file's bytes as it reads them,
    // before anything is written into its copy: `before` is the hash of the
    // bytes before Position(). HashedTo() is then how far the hash has come:
    // the end of the last entry handed out, the file's end once the walk has
    // reached it (the stray bytes after the last entry included), and no
    // further at a bad entry.
    void HashWalkedBytes(const Xxh64& before);
    const Xxh64* WalkedHash() const { return hash_ ? &*hash_ : nullptr; }
    std::uint64_t HashedTo() const { return hashedTo_; }

    // True while the reader holds the file or its copy.
    bool IsOpen() const { return file_.IsOpen() || window_.IsOpen(); }
    // Offset of the next entry, and the file's size when it was opened, in bytes.
    std::uint64_t Position() const { return position_; }
    std::uint64_t Size() const { return size_; }

  private:
    std::int32_t Fail(std::int32_t code);
    void HashStrayBytes(std::uint64_t left);

    platform::UniqueFd file_;
    platform::FileWindow window_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::optional<Xxh64> hash_;
    std::uint64_t hashedTo_ = 0;
};

}  // namespace DUVEzo
