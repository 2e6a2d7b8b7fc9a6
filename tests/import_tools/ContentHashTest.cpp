#include <gtest/gtest.h>

#include <DUVEzo/ContentHash.h>

#include <cstdint>
#include <string>
#include <utility>

using DUVEzo::Xxh64;

namespace {

std::uint64_t OneShot(const std::string& s) {
    Xxh64 h;
    h.Update(s.data(), s.size());
    return h.Digest();
}

}  // namespace

// Values from another implementation (Debian's xxhsum -H1) of inputs whose
// byte i is i * 7 + 3: every length of the tail and of the 32-byte stripes'
// paths, on both sides of each bound.
TEST(ContentHash, KnownValues) {
    EXPECT_EQ(OneShot("a"), 0xD24EC4F1A98C6E5Bull);
    EXPECT_EQ(OneShot("abc"), 0x44BC2CF5AD770999ull);
    const std::pair<std::size_t, std::uint64_t> known[] = {
        {0, 0xef46db3751d8e999ull},    {1, 0x1f25c8d0bc1f4bb6ull},  {3, 0x31d2363f52e564c9ull},
        {4, 0x9bb64b7d66ee9fdaull},    {8, 0xdab99d95c6f90092ull},  {31, 0xa2aa5f33cc4a6119ull},
        {32, 0x23c3c17ef790fd97ull},   {33, 0x50a7cfc7ba588784ull}, {100, 0xa61f8d4c170fe531ull},
        {1000, 0x5f235fa033f1a3fbull},
    };
    for (const auto& [size, hash] : known) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) {
            bytes += static_cast<char>((i * 7 + 3) & 0xFF);
        }
        EXPECT_EQ(OneShot(bytes), hash) << size << " bytes";
    }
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
