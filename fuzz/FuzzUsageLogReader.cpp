// Any bytes as a usage log: the walk must end with the end of the log or a
// code, never read outside the file, leave nothing open after a code, and
// never change the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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
    DUVEzo::UsageLogEntry entry;
    std::uint64_t entries = 0;
    std::int32_t code;
    while ((code = reader.NextEntry(entry)) == DUVEzo::UsageLogReader::kEntry) {
        Check(reader.Position() <= reader.Size());
        Check(entry.TimeOfDay.size() <= 3 * 2048);
        ++entries;
    }
    Check(code == 0 || (code <= -10 && code >= -13));
    Check(reader.IsOpen() == (code == 0));
    Check(entries * DUVEzo::UsageLogReader::kMinEntryLength <= size);
    reader.CloseLog();

    // The walk writes into its private copy only: the file keeps every byte.
    static std::vector<std::uint8_t> back;
    back.resize(size + 1);
    fd = ::open(path.c_str(), O_RDONLY);
    Check(fd >= 0 && ::pread(fd, back.data(), back.size(), 0) == static_cast<ssize_t>(size));
    ::close(fd);
    Check(size == 0 || std::memcmp(back.data(), data, size) == 0);
    return 0;
}
