#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>

#include "TextScan.h"

using DUVEzo::TextEnd;

namespace {

TextEnd Reference(const unsigned char* base, std::size_t at, std::size_t end) {
    TextEnd text;
    while (at + text.length < end && base[at + text.length] != 0) {
        text.ascii = text.ascii && base[at + text.length] < 0x80;
        ++text.length;
    }
    return text;
}

// Readable bytes that end where an unreadable page begins, as a window's
// last entry may end where its buffer does: a read past them faults.
class GuardedBytes {
  public:
    GuardedBytes() {
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void* p =
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        pages_ = static_cast<unsigned char*>(p);
        EXPECT_EQ(::mprotect(pages_ + page_, page_, PROT_NONE), 0);
    }
    ~GuardedBytes() { ::munmap(pages_, 2 * page_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The last size bytes before the guard.
    unsigned char* Last(std::size_t size) { return pages_ + page_ - size; }

  private:
    std::size_t page_ = 0;
    unsigned char* pages_ = nullptr;
};

using Scan = TextEnd (*)(const unsigned char*, std::size_t, std::size_t, std::size_t);

// Texts of 0 to 40 bytes with a NUL (or none) and a byte from 0x80 (or none)
// at every place, at the start of the readable bytes, a few bytes in and
// at an entry's offset, ending at the readable end or short of it. What
// lies past the bound is a high byte and a NUL, which must not count.
void ExpectSameAsReference(Scan scan) {
    GuardedBytes guarded;
    for (std::size_t at : {0, 5, 84}) {
        for (std::size_t after : {0, 1, 9, 16}) {
            for (std::size_t n = 0; n <= 40; ++n) {
                const std::size_t size = at + n + after;
                unsigned char* base = guarded.Last(size);
                for (std::optional<std::size_t> nul = std::nullopt;; nul = nul ? *nul + 1 : 0) {
                    if (nul && *nul >= n) {
                        break;
                    }
                    for (std::optional<std::size_t> high = std::nullopt;;
                         high = high ? *high + 1 : 0) {
                        if (high && *high >= n) {
                            break;
                        }
                        std::memset(base, 'x', at);
                        for (std::size_t i = 0; i < n; ++i) {
                            base[at + i] = static_cast<unsigned char>('a' + i % 26);
                        }
                        for (std::size_t i = 0; i < after; ++i) {
                            base[at + n + i] = i % 2 == 0 ? 0xE9 : 0;
                        }
                        if (high) {
                            base[at + *high] = 0x80 + static_cast<unsigned char>(*high);
                        }
                        if (nul) {
                            base[at + *nul] = 0;
                        }
                        const TextEnd want = Reference(base, at, at + n);
                        const TextEnd got = scan(base, size, at, at + n);
                        ASSERT_EQ(got.length, want.length)
                            << "at " << at << " n " << n << " after " << after << " nul "
                            << nul.value_or(99) << " high " << high.value_or(99);
                        ASSERT_EQ(got.ascii, want.ascii)
                            << "at " << at << " n " << n << " after " << after << " nul "
                            << nul.value_or(99) << " high " << high.value_or(99);
                    }
                }
            }
        }
    }
}

TEST(TextScanTest, WordsAgreeWithAByteLoop) {
    ExpectSameAsReference(&DUVEzo::ScanTextWords);
}

#if defined(__SSE2__)
TEST(TextScanTest, SixteenBytesAtATimeAgreeWithAByteLoop) {
    ExpectSameAsReference(&DUVEzo::ScanTextSse2);
}
#endif

}  // namespace
