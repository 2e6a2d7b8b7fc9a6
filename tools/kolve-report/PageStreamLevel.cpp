// Qt's PDF writer deflates each page's content at zlib's default level (6)
// and has no setting for it; at that level deflate is a third of a report's
// printing time. The tool therefore defines zlib's deflateInit_ itself, so
// that the default level means level 3: less than half the deflate time, a
// PDF about a fifth larger, the same pages. A level asked for explicitly is
// left alone, and only the executables define this: hosts that load the
// library keep zlib's own choice.
#include <zlib.h>

namespace {
constexpr int kPageStreamLevel = 3;
constexpr int kDefaultMemLevel = 8;  // zlib's own, as deflateInit_ uses
}  // namespace

extern "C" __attribute__((visibility("default"))) int deflateInit_(z_streamp stream, int level,
                                                                   const char* version,
                                                                   int streamSize) {
    if (level == Z_DEFAULT_COMPRESSION) {
        level = kPageStreamLevel;
    }
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, kDefaultMemLevel, Z_DEFAULT_STRATEGY,
                         version, streamSize);
}
