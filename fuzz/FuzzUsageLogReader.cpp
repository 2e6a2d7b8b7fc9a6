// Any bytes as a usage log: the walk must end with the end of the log or a
// code, never read outside the file, leave nothing open after a code, and
// never change the file. A second walk over views, as the import makes it,
// must hand out the same entries: its texts lie within their entries, and
// the in-place decoding gives what full decoding gives, whether or not the
// reader said which texts are ASCII.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

constexpr std::size_t kTimeOfDayAt = 75;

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
               std::int32_t expectedCode) {
    DUVEzo::UsageLogReader reader;
    Check(reader.OpenLog(path) == 0);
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
        Check(index < expected.size());
        // The time always starts at its fixed offset, so it tells where the
        // entry lies in the mapping.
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
    const std::int32_t opened = reader.OpenLog(path);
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

    WalkViews(path, entries, code);

    // The walk writes into its private copy only: the file keeps every byte.
    static std::vector<std::uint8_t> back;
    back.resize(size + 1);
    fd = ::open(path.c_str(), O_RDONLY);
    Check(fd >= 0 && ::pread(fd, back.data(), back.size(), 0) == static_cast<ssize_t>(size));
    ::close(fd);
    Check(size == 0 || std::memcmp(back.data(), data, size) == 0);
    return 0;
}
