// Qt's PDF writer deflates each page's content at zlib's default level (6)
// and has no setting for it. The ceiling program defines zlib's deflateInit_
// itself so that the default level means level 3, the fastest Qt's engine
// can be made: the figure the report's own writer has to beat. Only this
// benchmark program does it.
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
