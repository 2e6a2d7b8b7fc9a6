#include "platform/MappedFile.h"

#include <unistd.h>

namespace DUVEzo::platform {

void UniqueFd::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool PrivateView::Map(int fd, std::size_t size, MapFunction map) {
    Reset();
    void* p = map(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED || p == nullptr) {
        return false;
    }
    data_ = static_cast<unsigned char*>(p);
    size_ = size;
    // The walk goes front to back once; let the kernel read ahead.
    ::madvise(p, size, MADV_SEQUENTIAL);
    return true;
}

void PrivateView::Reset() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace DUVEzo::platform
