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

    // From here on the walk also hashes the file's bytes as read (the copy
    // is never written into): `before` is the hash of the bytes before
    // Position(); call it after StartAt. The hash lags behind the walk, in
    // large spans: it catches up where a digest is asked for and over what
    // the copy is about to drop.
    void HashWalkedBytes(const Xxh64& before);
    // The hash of the bytes before offset, which lies no further than the
    // walk has read and at or after the offsets asked for before (or is the
    // one kept, see KeepDigestAt). None where the hash cannot reach it.
    std::optional<std::uint64_t> DigestAt(std::uint64_t offset);
    // The hash's state at offset (at or after where it stands, at or before
    // Position()) is kept when the hash passes it, for DigestAt there later;
    // a later call replaces the offset.
    void KeepDigestAt(std::uint64_t offset) { keepAt_ = offset; }
    // The hash brought up to where the walk has read: the end of the last
    // entry handed out, the file's end once the walk has reached it (the
    // stray bytes after the last entry included), and no further at a bad
    // entry. HashedTo() is how far that is.
    const Xxh64* WalkedHash();
    std::uint64_t HashedTo();

    // True while the reader holds the file or its copy.
    bool IsOpen() const { return file_.IsOpen() || window_.IsOpen(); }
    // Offset of the next entry, and the file's size when it was opened, in bytes.
    std::uint64_t Position() const { return position_; }
    std::uint64_t Size() const { return size_; }

  private:
    std::int32_t Fail(std::int32_t code);
    void HashStrayBytes(std::uint64_t left);
    // Hashes the held bytes up to offset, keeping the state at keepAt_ on
    // the way; false when they are not all held.
    bool HashUpTo(std::uint64_t offset);
    std::uint64_t WalkedTo() const { return tailRead_ ? size_ : position_; }

    platform::UniqueFd file_;
    platform::FileWindow window_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::optional<Xxh64> hash_;
    std::uint64_t hashedTo_ = 0;
    // The stray bytes after the last entry were read, to be hashed.
    bool tailRead_ = false;
    std::uint64_t keepAt_ = ~std::uint64_t{0};
    std::optional<Xxh64> kept_;
    std::uint64_t keptAt_ = 0;
};

}  // namespace DUVEzo
