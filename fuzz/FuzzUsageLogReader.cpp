// Any bytes as a usage log: the walk must end with the end of the log or a
// code, never read outside the file, leave nothing open after a code, and
// never change the file. A second walk over views, as the import makes it,
// must hand out the same entries: its texts lie within their entries, and
// the in-place decoding gives what full decoding gives, whether or not the
// reader said which texts are ASCII. A third walk, over the file cut short
// under it, hands out what lies before the cut and then a code. The views'
// walk also hashes what it reads: the hash must be the file's own bytes (not
// the reader's altered copy) up to the end of the last entry, or the file's
// end when the walk reached it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "UsageLogReader.h"

namespace {

const std::string& LogPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/fuzz-usagelog-XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        std::atexit([] { ::unlink(LogPath().c_str()); });
        return pattern;
    }();
    return path;
}

// Names the check that failed: the compiler merges the traps of one
// function, so the stack alone does not tell which it was.
void CheckAt(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        __builtin_trap();
    }
}
#define Check(ok) CheckAt((ok), __LINE__)

constexpr std::size_t kTimeOfDayAt = 75;

// The lock of the previous walk goes with the last reference to its open
// file, and a process that looks at our descriptors (as monitors do through
// /proc) can hold one for a moment after the close: an open that finds the
// lock still taken is tried again, for a few milliseconds at most.
std::int32_t Open(DUVEzo::UsageLogReader& reader, const std::string& path) {
    std::int32_t code = reader.OpenLog(path);
    for (int i = 0; i < 20 && code == DUVEzo::UsageLogReader::kOpenFailed; ++i) {
        ::usleep(1000);
        code = reader.OpenLog(path);
    }
    return code;
}

bool Same(const DUVEzo::UsageLogEntryText& a, const DUVEzo::UsageLogEntry& b) {
    return a.SiteUrl == b.SiteUrl && a.WebPath == b.WebPath && a.DocumentPath == b.DocumentPath &&
           a.UserName == b.UserName && a.TimeOfDay == b.TimeOfDay;
}

// A text the reader calls ASCII must be; and it never leaves its entry.
void CheckText(std::string_view text, std::uint8_t bit, const DUVEzo::UsageLogEntryView& view,
               const unsigned char* entryStart, const unsigned char* entryEnd) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    Check(text.empty() || (begin >= entryStart && begin + text.size() <= entryEnd));
    Check(text.find('\0') == std::string_view::npos);
    if ((view.AsciiTexts & bit) != 0) {
        for (char c : text) {
            Check(static_cast<unsigned char>(c) < 0x80);
        }
    }
}

// Walks the log with views and compares each entry with the full walk's.
void WalkViews(const std::string& path, const std::vector<DUVEzo::UsageLogEntry>& expected,
               std::int32_t expectedCode, const std::uint8_t* bytes, std::size_t size) {
    DUVEzo::UsageLogReader reader;
    Check(Open(reader, path) == 0);
    reader.HashWalkedBytes(DUVEzo::Xxh64());
    std::uint64_t lastEnd = 0;
    DUVEzo::UsageLogEntryView view;
    DUVEzo::EntryDecoder decoder;
    DUVEzo::EntryDecoder blindDecoder;
    static DUVEzo::UsageLogEntry decoded;
    std::size_t index = 0;
    std::int32_t code;
    for (;;) {
        const std::uint64_t start = reader.Position();
        code = reader.NextEntry(view);
        if (code != DUVEzo::UsageLogReader::kEntry) {
            break;
        }
        lastEnd = reader.Position();
        Check(reader.HashedTo() == lastEnd);
        Check(index < expected.size());
        // The time always starts at its fixed offset, so it tells where the
        // entry lies in the reader's copy.
        const auto* entryStart =
            reinterpret_cast<const unsigned char*>(view.TimeOfDay.data()) - kTimeOfDayAt;
        const unsigned char* entryEnd = entryStart + (reader.Position() - start);
        CheckText(view.SiteUrl, 1, view, entryStart, entryEnd);
        CheckText(view.WebPath, 2, view, entryStart, entryEnd);
        CheckText(view.DocumentPath, 4, view, entryStart, entryEnd);
        CheckText(view.UserName, 8, view, entryStart, entryEnd);
        CheckText(view.TimeOfDay, 16, view, entryStart, entryEnd);

        DUVEzo::DecodeEntry(view, decoded);
        Check(Same(DUVEzo::TextOf(decoded), expected[index]));
        Check(Same(decoder.Decode(view), expected[index]));
        // The same view built by hand, telling nothing of its texts.
        DUVEzo::UsageLogEntryView blind = view;
        blind.AsciiTexts = 0;
        Check(Same(blindDecoder.Decode(blind), expected[index]));
        ++index;
    }
    Check(code == expectedCode && index == expected.size());
    Check(reader.HashedTo() == (code == DUVEzo::UsageLogReader::kEndOfLog ? size : lastEnd));
    DUVEzo::Xxh64 own;
    own.Update(bytes, static_cast<std::size_t>(reader.HashedTo()));
    Check(reader.WalkedHash() != nullptr && reader.WalkedHash()->Digest() == own.Digest());
    reader.CloseLog();
}

// Where the file stops giving bytes in WalkCut.
std::uint64_t& CutAt() {
    static std::uint64_t cut = 0;
    return cut;
}

ssize_t CutRead(int fd, void* buffer, std::size_t n, off_t at) {
    const auto cut = static_cast<off_t>(CutAt());
    if (at >= cut) {
        return 0;
    }
    return ::pread(fd, buffer, std::min<std::size_t>(n, static_cast<std::size_t>(cut - at)), at);
}

// The same file cut short at cut once it is open, as by a truncation under
// the walk: the walk hands out the full walk's first entries, each whole
// below the cut, and where it stops before the full walk's end it gives a
// code, never the end of the log.
void WalkCut(const std::string& path, const std::vector<DUVEzo::UsageLogEntry>& expected,
             std::int32_t expectedCode, std::uint64_t cut) {
    CutAt() = cut;
    DUVEzo::UsageLogReader reader(&CutRead);
    Check(Open(reader, path) == 0);
    static DUVEzo::UsageLogEntry entry;
    std::size_t index = 0;
    std::int32_t code;
    while ((code = reader.NextEntry(entry)) == DUVEzo::UsageLogReader::kEntry) {
        Check(index < expected.size() && reader.Position() <= cut);
        Check(Same(DUVEzo::TextOf(entry), expected[index]));
        ++index;
    }
    Check(reader.IsOpen() == (code == 0));
    if (index < expected.size()) {
        Check(code <= -10 && code >= -13);
    } else {
        Check((code < 0) == (expectedCode < 0));
    }
    reader.CloseLog();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = LogPath();
    // Overwrite, then cut to size: an O_TRUNC to empty makes ext4 flush the
    // file on close, which would slow every run to a crawl.
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size) ||
        ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        std::abort();
    }
    ::close(fd);

    DUVEzo::UsageLogReader reader;
    const std::int32_t opened = Open(reader, path);
    Check(size == 0 ? opened == DUVEzo::UsageLogReader::kEmpty : opened == 0);
    if (opened != 0) {
        Check(!reader.IsOpen());
        return 0;
    }
    // Kept between runs so that the walk does not allocate for every input.
    static std::vector<DUVEzo::UsageLogEntry> entries;
    entries.clear();
    DUVEzo::UsageLogEntry entry;
    std::int32_t code;
    while ((code = reader.NextEntry(entry)) == DUVEzo::UsageLogReader::kEntry) {
        Check(reader.Position() <= reader.Size());
        Check(entry.TimeOfDay.size() <= 3 * 2048);
        entries.push_back(entry);
    }
    Check(code == 0 || (code <= -10 && code >= -13));
    Check(reader.IsOpen() == (code == 0));
    Check(entries.size() * DUVEzo::UsageLogReader::kMinEntryLength <= size);
    reader.CloseLog();

    WalkViews(path, entries, code, data, size);
    // The first byte is one the reader never reads: it picks the cut.
    WalkCut(path, entries, code, static_cast<std::uint64_t>(data[0]) * size / 255);

    // The walk writes into its private copy only: the file keeps every byte.
    static std::vector<std::uint8_t> back;
    back.resize(size + 1);
    fd = ::open(path.c_str(), O_RDONLY);
    Check(fd >= 0 && ::pread(fd, back.data(), back.size(), 0) == static_cast<ssize_t>(size));
    ::close(fd);
    Check(size == 0 || std::memcmp(back.data(), data, size) == 0);
    return 0;
}
