#include "RotatedName.h"

namespace KolveImport {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSeparator(char c) {
    return c == '.' || c == '-' || c == '_';
}

}  // namespace

bool IsRotatedName(std::string_view name, const std::function<bool(std::string_view)>& followed) {
    // Each group from the end may be where the log's own name ends: a name
    // of digit groups itself (usage-1 taking usage-1.1) is found too.
    std::size_t end = name.size();
    for (;;) {
        std::size_t start = end;
        while (start > 0 && IsDigit(name[start - 1])) {
            --start;
        }
        if (start == end || start == 0 || !IsSeparator(name[start - 1])) {
            return false;
        }
        end = start - 1;
        if (end > 0 && followed(name.substr(0, end))) {
            return true;
        }
    }
}

}  // namespace KolveImport
