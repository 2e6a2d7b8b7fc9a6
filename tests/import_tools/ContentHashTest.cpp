#include <gtest/gtest.h>

#include <DUVEzo/ContentHash.h>

#include <string>

using DUVEzo::Xxh64;

namespace {

std::uint64_t OneShot(const std::string& s) {
    Xxh64 h;
    h.Update(s.data(), s.size());
    return h.Digest();
}

}  // namespace

TEST(ContentHash, KnownValues) {
    EXPECT_EQ(OneShot(""), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(OneShot("a"), 0xD24EC4F1A98C6E5Bull);
    EXPECT_EQ(OneShot("abc"), 0x44BC2CF5AD770999ull);
}

// Chunked reading must not change the hash, wherever the chunks are cut.
TEST(ContentHash, SameInAnyChunks) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += static_cast<char>(i * 37 + 11);
    }
    const std::uint64_t whole = OneShot(text);
    for (std::size_t step : {1u, 3u, 7u, 31u, 32u, 33u, 64u, 199u}) {
        Xxh64 h;
        for (std::size_t at = 0; at < text.size(); at += step) {
            h.Update(text.data() + at, std::min(step, text.size() - at));
        }
        EXPECT_EQ(h.Digest(), whole) << "step " << step;
    }
    EXPECT_NE(OneShot(text.substr(0, 199)), whole);
}
