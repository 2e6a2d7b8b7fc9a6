#include "LogTail.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "UsageLogFormat.h"

namespace KolveImport {
namespace {

namespace Format = DUVEzo::UsageLogFormat;

std::uint32_t U16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

}  // namespace

bool EntryCutShort(const std::string& path, std::uint64_t offset, std::uint64_t end) {
    if (end <= offset) {
        return false;
    }
    const std::uint64_t left = end - offset;
    if (left <= Format::kLineFeedAt) {
        return true;  // the header or its CR LF still to come
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<unsigned char, Format::kHeaderSize> header{};
    bool cut = false;
    if (::pread(fd, header.data(), header.size(), static_cast<off_t>(offset)) ==
        static_cast<ssize_t>(header.size())) {
        std::uint32_t length = Format::kMinEntryLength;
        for (const std::size_t at : Format::kStringLengthAt) {
            length += U16(header.data() + at);
        }
        cut = length <= Format::kMaxEntryLength &&
              U16(header.data() + Format::kTotalLengthAt) == length && left < length;
    }
    ::close(fd);
    return cut;
}

}  // namespace KolveImport
