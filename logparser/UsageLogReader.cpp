#include "UsageLogReader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>

#include "Cp1252.h"
#include "TextScan.h"

namespace DUVEzo {
namespace {

using namespace UsageLogFormat;

std::uint32_t U16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

// A text runs to its first NUL before end; one that has none ends there.
// Only the entry's own bytes are read, so an entry that ends where the
// window does is safe. Sets the text's bit in ascii when it holds no byte
// from 0x80.
[[gnu::always_inline]] inline std::string_view TextAt(const unsigned char* entry,
                                                      std::size_t length, std::size_t at,
                                                      std::size_t end, std::uint8_t bit,
                                                      std::uint8_t& ascii) {
    const TextEnd text = ScanText(entry, length, at, end);
    if (text.ascii) {
        ascii |= bit;
    }
    return {reinterpret_cast<const char*>(entry) + at, text.length};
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
    auto text = [&view](std::string_view bytes, std::uint8_t bit, std::string& scratch) {
        return (view.AsciiTexts & bit) != 0 ? bytes : Cp1252AsUtf8(bytes, scratch);
    };
    text_.SiteUrl = text(view.SiteUrl, 1, siteUrl_);
    text_.WebPath = text(view.WebPath, 2, webPath_);
    text_.DocumentPath = text(view.DocumentPath, 4, documentPath_);
    text_.UserName = text(view.UserName, 8, userName_);
    text_.TimeOfDay = text(view.TimeOfDay, 16, timeOfDay_);
    return text_;
}

std::int32_t UsageLogReader::OpenLog(const std::string& filePath) {
    CloseLog();
    if (filePath.find('\0') != std::string::npos) {
        return kOpenFailed;
    }
    // O_NONBLOCK so that a FIFO or a device cannot hold the open, O_NOCTTY so
    // that a terminal does not become ours; only regular files pass.
    platform::UniqueFd fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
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
    // The file is read into a copy of the reader's own rather than mapped:
    // a mapping dies with SIGBUS when the file is cut short under it.
    if (!window_.Open(fd.Get(), static_cast<std::uint64_t>(st.st_size))) {
        return kMapFailed;
    }
    file_ = std::move(fd);
    size_ = static_cast<std::uint64_t>(st.st_size);
    position_ = 0;
    hash_.reset();
    hashedTo_ = 0;
    tailRead_ = false;
    keepAt_ = ~std::uint64_t{0};
    kept_.reset();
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
    if (!window_.IsOpen()) {
        return kEndOfLog;
    }
    const std::uint64_t left = size_ - position_;
    // Fewer than 37 bytes left: stray bytes after the last entry, not an error.
    if (left <= kHeaderSize) {
        HashStrayBytes(left);
        return kEndOfLog;
    }
    unsigned char* e = nullptr;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kMaxEntryLength));
    // What the window drops when it slides is hashed first.
    if (hash_ && !window_.Holds(position_, want)) {
        HashUpTo(position_);
    }
    // The window gives fewer bytes than the file had at the open only when it
    // was cut short since, or became unreadable: its end is then where the
    // bytes end, and an entry whose header is gone runs past it.
    const std::size_t remaining = window_.Fetch(position_, want, e);
    if (remaining <= kHeaderSize) {
        return Fail(kLengthMismatch);
    }
    const std::uint32_t siteUrlLength = U16(e + kSiteUrlLengthAt);
    const std::uint32_t webPathLength = U16(e + kWebPathLengthAt);
    const std::uint32_t documentPathLength = U16(e + kDocumentPathLengthAt);
    std::uint32_t length = kMinEntryLength + siteUrlLength + webPathLength + documentPathLength;
    for (std::size_t i = 0; i < kMoreLengthCount; ++i) {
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

    // String 1 ends at its declared length whatever the file holds there,
    // and so does the time when it has no NUL of its own. The copy is left
    // as read, so the hash can take it later.
    const std::size_t siteUrlEnd = kSiteUrlAt + siteUrlLength;
    const std::size_t webPathAt = siteUrlEnd + 1;
    const std::size_t documentPathAt = webPathAt + webPathLength + 1;
    const std::size_t userNameAt = documentPathAt + documentPathLength + 1;
    std::uint8_t ascii = 0;
    entry.TimeOfDay = TextAt(e, length, kTimeOfDayAt, siteUrlEnd, 16, ascii);
    entry.SiteUrl = TextAt(e, length, kSiteUrlAt, siteUrlEnd, 1, ascii);
    entry.WebPath = TextAt(e, length, webPathAt, length, 2, ascii);
    entry.DocumentPath = TextAt(e, length, documentPathAt, length, 4, ascii);
    entry.UserName = TextAt(e, length, userNameAt, length, 8, ascii);
    entry.AsciiTexts = ascii;
    position_ += length;
    return kEntry;
}

std::int32_t UsageLogReader::StartAt(std::uint64_t offset) {
    if (!IsOpen() || offset > size_) {
        return kOpenFailed;
    }
    position_ = static_cast<std::size_t>(offset);
    return kOpened;
}

void UsageLogReader::HashWalkedBytes(const Xxh64& before) {
    hash_ = before;
    hashedTo_ = position_;
    tailRead_ = false;
    keepAt_ = ~std::uint64_t{0};
    kept_.reset();
}

std::optional<std::uint64_t> UsageLogReader::DigestAt(std::uint64_t offset) {
    if (!hash_) {
        return std::nullopt;
    }
    if (offset < hashedTo_) {
        if (kept_ && keptAt_ == offset) {
            return kept_->Digest();
        }
        return std::nullopt;
    }
    if (offset > hashedTo_ && (offset > WalkedTo() || !HashUpTo(offset))) {
        return std::nullopt;
    }
    return hash_->Digest();
}

const Xxh64* UsageLogReader::WalkedHash() {
    HashUpTo(WalkedTo());
    return hash_ ? &*hash_ : nullptr;
}

std::uint64_t UsageLogReader::HashedTo() {
    HashUpTo(WalkedTo());
    return hashedTo_;
}

bool UsageLogReader::HashUpTo(std::uint64_t offset) {
    if (!hash_ || offset <= hashedTo_) {
        return hash_ && offset == hashedTo_;
    }
    const unsigned char* bytes =
        window_.Held(hashedTo_, static_cast<std::size_t>(offset - hashedTo_));
    if (bytes == nullptr) {
        return false;
    }
    if (keepAt_ >= hashedTo_ && keepAt_ <= offset) {
        const auto before = static_cast<std::size_t>(keepAt_ - hashedTo_);
        hash_->Update(bytes, before);
        kept_ = *hash_;
        keptAt_ = keepAt_;
        bytes += before;
        hashedTo_ = keepAt_;
    }
    hash_->Update(bytes, static_cast<std::size_t>(offset - hashedTo_));
    hashedTo_ = offset;
    return true;
}

void UsageLogReader::HashStrayBytes(std::uint64_t left) {
    if (!hash_ || tailRead_ || left == 0) {
        return;
    }
    if (!window_.Holds(position_, static_cast<std::size_t>(left))) {
        HashUpTo(position_);
    }
    unsigned char* e = nullptr;
    // Bytes the file no longer gives are not hashed: the hash then stops
    // short of the end, and whoever asks for it there learns so.
    tailRead_ = window_.Fetch(position_, static_cast<std::size_t>(left), e) >= left;
}

void UsageLogReader::CloseLog() {
    // What the walk read is hashed before the copy goes.
    HashUpTo(WalkedTo());
    window_.Reset();
    file_.Reset();
    size_ = 0;
    position_ = 0;
}

std::int32_t UsageLogReader::Fail(std::int32_t code) {
    // A bad entry ends the walk: the copy goes before the file.
    CloseLog();
    return code;
}

}  // namespace DUVEzo
