#include "LogTail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "UsageLogFormat.h"
#include "UsageLogReader.h"

namespace KolveImport {
namespace {

namespace Format = DUVEzo::UsageLogFormat;

std::uint32_t U16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

}  // namespace

bool EntryCutShort(const std::string& path, std::uint64_t offset, std::int32_t result) {
    // Too long or without its carriage return: the bytes that say so were
    // there to be read, so the entry is malformed.
    if (result != DUVEzo::UsageLogReader::kNoLineFeed &&
        result != DUVEzo::UsageLogReader::kLengthMismatch) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<unsigned char, Format::kLineFeedAt + 1> start{};
    const ssize_t got = ::pread(fd, start.data(), start.size(), static_cast<off_t>(offset));
    ::close(fd);
    if (got <= 0) {
        return false;  // the log was cut back or replaced
    }
    const auto have = static_cast<std::size_t>(got);
    if (have < Format::kHeaderSize) {
        return true;  // the header still to come
    }
    std::uint32_t length = Format::kMinEntryLength;
    for (const std::size_t at : Format::kStringLengthAt) {
        length += U16(start.data() + at);
    }
    return length <= Format::kMaxEntryLength &&
           U16(start.data() + Format::kTotalLengthAt) == length &&
           (have <= Format::kCarriageReturnAt || start[Format::kCarriageReturnAt] == 13) &&
           (have <= Format::kLineFeedAt || start[Format::kLineFeedAt] == 10);
}

bool LogEndsBy(const std::string& path, std::uint64_t offset) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= offset;
}

}  // namespace KolveImport
