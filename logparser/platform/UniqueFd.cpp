/*
 * Closes the held descriptor and marks it gone with -1, so a repeated Reset does nothing.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

namespace DUVEzo::platform {

void UniqueFd::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace DUVEzo::platform
