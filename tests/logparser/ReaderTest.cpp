#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "Cp1252.h"
#include "LogFixture.h"
#include "UsageLogReader.h"

using DUVEzo::UsageLogEntry;
using DUVEzo::UsageLogReader;
namespace platform = DUVEzo::platform;
using logtest::Encode;
using logtest::Entry;

namespace {

class ReaderTest : public testing::Test {
  protected:
    void SetUp() override { descriptors_ = logtest::OpenDescriptorCount(); }
    void TearDown() override { EXPECT_EQ(logtest::OpenDescriptorCount(), descriptors_); }

    std::string Write(const std::string& bytes) {
        std::string path = dir_.File("usage.log");
        logtest::WriteFile(path, bytes);
        return path;
    }
    std::string Sparse(off_t size) {
        std::string path = dir_.File("sparse.log");
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return path;
    }

    // Walks the whole log; gives the entries and the code that ended it.
    std::int32_t Walk(const std::string& path, std::vector<UsageLogEntry>& entries) {
        UsageLogReader reader;
        std::int32_t opened = reader.OpenLog(path);
        if (opened != 0) {
            return opened;
        }
        UsageLogEntry e;
        std::int32_t code;
        while ((code = reader.NextEntry(e)) == UsageLogReader::kEntry) {
            entries.push_back(e);
        }
        EXPECT_EQ(reader.IsOpen(), code == UsageLogReader::kEndOfLog);
        if (code != UsageLogReader::kEndOfLog) {
            // The reader let go of the file by itself.
            EXPECT_EQ(logtest::OpenDescriptorCount(), descriptors_);
        }
        reader.CloseLog();
        return code;
    }

    logtest::TempDir dir_;
    int descriptors_ = 0;
};

Entry Sample(std::string doc) {
    Entry e;
    e.siteUrl = "http://portal";
    e.webPath = "sites/a";
    e.documentPath = std::move(doc);
    return e;
}

TEST_F(ReaderTest, OpenGivesItsCodeBySize) {
    struct Case {
        off_t size;
        std::int32_t code;
    };
    std::vector<Case> cases = {{0, -3}, {1'000'000'000, 0}, {1'000'000'001, -2}};
    for (off_t size = 1; size <= 36; ++size) {
        cases.push_back({size, 0});
    }
    for (Case c : cases) {
        SCOPED_TRACE(c.size);
        std::string path = Sparse(c.size);
        UsageLogReader reader;
        EXPECT_EQ(reader.OpenLog(path), c.code);
        if (c.code == 0 && c.size <= 36) {
            UsageLogEntry e;
            EXPECT_EQ(reader.NextEntry(e), UsageLogReader::kEndOfLog);
        }
        EXPECT_EQ(reader.IsOpen(), c.code == 0);
        reader.CloseLog();
    }
}

TEST_F(ReaderTest, OpenFailsForWhatIsNoReadableFile) {
    UsageLogReader reader;
    EXPECT_EQ(reader.OpenLog(dir_.File("missing.log")), -1);
    EXPECT_EQ(reader.OpenLog(dir_.Path()), -1);
    EXPECT_EQ(reader.OpenLog(""), -1);
    EXPECT_EQ(reader.OpenLog(std::string(Write("x")) + std::string(1, '\0') + "y"), -1);
    std::string fifo = dir_.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(reader.OpenLog(fifo), -1);  // and does not hang
}

TEST_F(ReaderTest, FileHeldByAnotherIsNotShared) {
    std::string path = Write(Encode(Sample("a.doc")));
    int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    UsageLogReader reader;
    EXPECT_EQ(reader.OpenLog(path), -1);
    ::close(holder);
    EXPECT_EQ(reader.OpenLog(path), 0);
    // And while the reader has it, nobody else gets it.
    int other = ::open(path.c_str(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(ReaderTest, UnreadableFileGivesMinusFour) {
    std::string path = Write(Encode(Sample("a.doc")));
    UsageLogReader reader([](int, void*, std::size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(reader.OpenLog(path), -4);
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(ReaderTest, WalksEntriesAndIgnoresStrayTrailingBytes) {
    Entry first = Sample("Shared Documents/a.doc");
    first.userName = "DOMAIN\\alice";
    first.timeOfDay = "08:15:00";
    Entry empty;  // all seven lengths 0: the shortest entry
    empty.more = {"", "", ""};
    empty.userName = "";
    Entry last = Sample("");
    std::string bytes = Encode({first, empty, last});
    ASSERT_EQ(Encode(empty).size(), 91u);
    bytes += std::string(36, '\r');

    std::vector<UsageLogEntry> entries;
    EXPECT_EQ(Walk(Write(bytes), entries), UsageLogReader::kEndOfLog);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].SiteUrl, "http://portal");
    EXPECT_EQ(entries[0].WebPath, "sites/a");
    EXPECT_EQ(entries[0].DocumentPath, "Shared Documents/a.doc");
    EXPECT_EQ(entries[0].UserName, "DOMAIN\\alice");
    EXPECT_EQ(entries[0].TimeOfDay, "08:15:00");
    for (const std::string* text : {&entries[1].SiteUrl, &entries[1].WebPath,
                                    &entries[1].DocumentPath, &entries[1].UserName}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_EQ(entries[1].TimeOfDay, "10:20:30");
    EXPECT_EQ(entries[2].DocumentPath, "");
    EXPECT_EQ(entries[2].UserName, "DOMAIN\\user");
}

// Makes an entry whose seven lengths add up to L: the document takes the rest.
std::string EntryOfLength(std::uint32_t length) {
    Entry e = Sample("");
    std::size_t fixed = Encode(e).size();
    e.documentPath.assign(length - fixed, 'd');
    return Encode(e);
}

TEST_F(ReaderTest, BadEntryGivesItsCodeAfterTheGoodOnes) {
    const std::string good = Encode(Sample("a.doc"));
    auto withTotal = [](std::string bytes, std::uint16_t total) {
        logtest::PutU16(bytes, logtest::kTotalLengthAt, total);
        return bytes;
    };
    auto withBytes = [](std::string bytes, char cr, char lf) {
        bytes[36] = cr;
        bytes[37] = lf;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string third;  // after two good entries
        std::int32_t code;
    };
    const std::string longest = EntryOfLength(2048);
    std::vector<Case> cases = {
        {"L of 2048", longest, 0},
        {"L of 2049", EntryOfLength(2049), -10},
        {"lengths summing past 16 bits",
         [&] {
             std::string b = good;
             for (std::size_t at : {8u, 10u, 12u, 22u, 24u, 26u, 28u}) {
                 logtest::PutU16(b, at, 0xFFFF);
             }
             return b;
         }(),
         -10},
        {"CR LF swapped", withBytes(good, '\n', '\r'), -11},
        {"no line feed", withBytes(good, '\r', 'x'), -12},
        {"TotalLength one short", withTotal(good, static_cast<std::uint16_t>(good.size() - 1)),
         -13},
        {"runs past the end", good.substr(0, good.size() - 1), -13},
        {"only its header and CR", good.substr(0, 37), -12},
        {"header, CR and LF only", good.substr(0, 37) + "\n", -13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UsageLogEntry> entries;
        EXPECT_EQ(Walk(Write(good + good + c.third), entries), c.code);
        EXPECT_EQ(entries.size(), c.code == 0 ? 3u : 2u);
    }
}

// A log of a few megabytes, larger than what the reader holds of it at once,
// and where each of its entries starts.
struct LargeLog {
    std::string bytes;
    std::vector<std::size_t> starts;
};
LargeLog MakeLargeLog() {
    LargeLog log;
    for (std::size_t i = 0; log.bytes.size() < 4'000'000; ++i) {
        log.starts.push_back(log.bytes.size());
        log.bytes += Encode(Sample("Shared Documents/" + std::to_string(i) + ".doc"));
    }
    return log;
}

// Reads fail from this offset on, and the reads before it stop short of it.
constexpr off_t kUnreadableFrom = 2'500'000;

// The file changes under the walk after its first entries: what the reader
// can still read it hands out; the first entry it cannot ends the walk with
// its code, never with a signal.
TEST_F(ReaderTest, FileChangedDuringTheWalkEndsItWithACode) {
    static const LargeLog log = MakeLargeLog();
    const std::size_t total = log.starts.size();
    // The entry that holds offset at, counted from 0.
    auto entryAt = [](std::size_t at) {
        return static_cast<std::size_t>(std::upper_bound(log.starts.begin(), log.starts.end(), at) -
                                        log.starts.begin() - 1);
    };
    const std::size_t midEntry = log.starts[entryAt(3'000'000)] + 50;
    const std::size_t boundary = log.starts[entryAt(3'000'000)];
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        std::int32_t code;
        std::size_t entries;  // handed out in all; 0: only some, before the change's end
        platform::ReadFunction read = &::pread;
    };
    const std::vector<Case> cases = {
        {"cut inside an entry", [&](const std::string& p) { ::truncate(p.c_str(), midEntry); }, -13,
         entryAt(midEntry)},
        {"cut between entries", [&](const std::string& p) { ::truncate(p.c_str(), boundary); }, -13,
         entryAt(boundary)},
        {"cut to nothing", [](const std::string& p) { ::truncate(p.c_str(), 0); }, -13, 0},
        {"replaced by another file",
         [&](const std::string& p) {
             logtest::WriteFile(p + ".new", "short");
             ::rename((p + ".new").c_str(), p.c_str());
         },
         0, total},
        {"reads failing part way", [](const std::string&) {}, -13, entryAt(kUnreadableFrom),
         [](int fd, void* buffer, std::size_t n, off_t at) -> ssize_t {
             if (at >= kUnreadableFrom) {
                 errno = EIO;
                 return -1;
             }
             return ::pread(fd, buffer, std::min<std::size_t>(n, kUnreadableFrom - at), at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(log.bytes);
        UsageLogReader reader(c.read);
        ASSERT_EQ(reader.OpenLog(path), 0);
        UsageLogEntry e;
        std::size_t entries = 0;
        for (; entries < 10; ++entries) {
            ASSERT_EQ(reader.NextEntry(e), UsageLogReader::kEntry);
        }
        c.change(path);
        std::int32_t code;
        while ((code = reader.NextEntry(e)) == UsageLogReader::kEntry) {
            // Every entry handed out is whole and the log's own.
            ASSERT_EQ(e.DocumentPath, "Shared Documents/" + std::to_string(entries) + ".doc");
            ++entries;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(reader.IsOpen() && code != 0);
        if (c.entries != 0) {
            EXPECT_EQ(entries, c.entries);
        } else {
            EXPECT_LT(entries, total);
        }
        reader.CloseLog();
    }
}

TEST_F(ReaderTest, SiteUrlEndsAtItsLengthInThePrivateCopyOnly) {
    std::string bytes = Encode(Sample("a.doc"));
    bytes[logtest::kSiteUrlAt + 13] = '!';  // the NUL after "http://portal"
    std::string path = Write(bytes);
    std::vector<UsageLogEntry> entries;
    EXPECT_EQ(Walk(path, entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].SiteUrl, "http://portal");
    EXPECT_EQ(logtest::ReadFile(path), bytes);
}

TEST_F(ReaderTest, TimeWithoutNulEndsWhereTheSiteAddressEnds) {
    // Neither the time nor the site address has its NUL: the time runs on
    // through the address, and no further than the address's length.
    std::string bytes = Encode(Sample("a.doc"));
    bytes[logtest::kSiteUrlAt - 1] = 'Z';
    bytes[logtest::kSiteUrlAt + 13] = '!';
    std::vector<UsageLogEntry> entries;
    EXPECT_EQ(Walk(Write(bytes), entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].TimeOfDay, "10:20:30Zhttp://portal");
    EXPECT_EQ(entries[0].SiteUrl, "http://portal");
    EXPECT_EQ(entries[0].WebPath, "sites/a");
}

TEST_F(ReaderTest, TextWithoutNulEndsWithItsEntry) {
    // The user name and strings 5 to 7 lose their NULs: the user name then
    // runs to the entry's end and no further, though the next entry follows.
    Entry e = Sample("a.doc");
    e.userName = "bob";
    e.more = {"", "", ""};
    std::string bytes = Encode(e);
    bytes.replace(bytes.size() - 4, 4, "XYZW");
    std::vector<UsageLogEntry> entries;
    EXPECT_EQ(Walk(Write(bytes + Encode(Sample("next"))), entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].UserName, "bobXYZW");
    EXPECT_EQ(entries[1].DocumentPath, "next");
}

TEST_F(ReaderTest, TextsAreDecodedFromWindows1252) {
    Entry e = Sample("Caf\xE9 \x80 \x93x\x94 \x81.doc");
    e.userName = "DOMAIN\\J\xF6rg";
    std::vector<UsageLogEntry> entries;
    EXPECT_EQ(Walk(Write(Encode(e)), entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].DocumentPath, "Caf\u00E9 \u20AC \u201Cx\u201D \u0081.doc");
    EXPECT_EQ(entries[0].UserName, "DOMAIN\\J\u00F6rg");
}

// The walk over views, whose ASCII texts are handed on undecoded, gives the
// same texts as decoding every one, as does a view that does not say which
// texts are ASCII: a byte from 0x80 at every place of texts
// of every length, and in the text after each (past the NUL in one word).
TEST_F(ReaderTest, ViewsDecodeAsTheEntriesDo) {
    std::vector<Entry> log;
    for (std::size_t n = 1; n <= 20; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            Entry e = Sample(std::string(n, 'd'));
            e.userName = std::string(n, 'u');
            if (at < n) {
                e.documentPath[at] = '\xE9';
                e.userName[n - 1 - at] = '\x80';
            } else {
                e.userName[0] = '\xF6';
                e.timeOfDay = "1\x85";
            }
            log.push_back(e);
        }
    }
    const std::string path = Write(Encode(log));
    std::vector<UsageLogEntry> decoded;
    ASSERT_EQ(Walk(path, decoded), 0);
    ASSERT_EQ(decoded.size(), log.size());

    UsageLogReader reader;
    ASSERT_EQ(reader.OpenLog(path), 0);
    DUVEzo::UsageLogEntryView view;
    DUVEzo::EntryDecoder decoder;
    DUVEzo::EntryDecoder blindDecoder;
    for (const UsageLogEntry& expected : decoded) {
        ASSERT_EQ(reader.NextEntry(view), UsageLogReader::kEntry);
        // The same view as a caller might build it, telling nothing of its texts.
        DUVEzo::UsageLogEntryView blind = view;
        blind.AsciiTexts = 0;
        for (const DUVEzo::UsageLogEntryText* text :
             {&decoder.Decode(view), &blindDecoder.Decode(blind)}) {
            ASSERT_EQ(text->SiteUrl, expected.SiteUrl);
            ASSERT_EQ(text->WebPath, expected.WebPath);
            ASSERT_EQ(text->DocumentPath, expected.DocumentPath);
            ASSERT_EQ(text->UserName, expected.UserName);
            ASSERT_EQ(text->TimeOfDay, expected.TimeOfDay);
        }
    }
    EXPECT_EQ(reader.NextEntry(view), UsageLogReader::kEndOfLog);
    reader.CloseLog();
}

TEST_F(ReaderTest, TextsOfEveryLengthEndAtTheirNul) {
    std::vector<Entry> log;
    for (std::size_t n = 1; n <= 24; ++n) {
        Entry e = Sample(std::string(n, 'd'));
        e.documentPath[n / 2] = '\xE9';  // one byte to decode, anywhere in a word
        log.push_back(e);
    }
    std::vector<UsageLogEntry> entries;
    EXPECT_EQ(Walk(Write(Encode(log)), entries), 0);
    ASSERT_EQ(entries.size(), log.size());
    for (std::size_t n = 1; n <= 24; ++n) {
        std::string expected(n, 'd');
        expected.replace(n / 2, 1, "\u00E9");
        EXPECT_EQ(entries[n - 1].DocumentPath, expected) << n;
        EXPECT_EQ(entries[n - 1].UserName, "DOMAIN\\user") << n;
    }
}

TEST(Cp1252Test, TableAgreesWithIcuForEveryDefinedByte) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (unsigned b = 1; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            continue;  // undefined in the code page: kept as the C1 control
        }
        char in = static_cast<char>(b);
        UChar u[4];
        status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(cnv, u, 4, &in, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        std::string viaIcu;
        for (int32_t i = 0; i < n; ++i) {
            char32_t c = u[i];
            if (c < 0x80) {
                viaIcu += static_cast<char>(c);
            } else if (c < 0x800) {
                viaIcu += static_cast<char>(0xC0 | (c >> 6));
                viaIcu += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                viaIcu += static_cast<char>(0xE0 | (c >> 12));
                viaIcu += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                viaIcu += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        EXPECT_EQ(DUVEzo::Cp1252CharAsUtf8(static_cast<unsigned char>(b)), viaIcu) << b;
    }
    ucnv_close(cnv);
    EXPECT_EQ(DUVEzo::Cp1252CharAsUtf8(0x81), "\u0081");
}

// The walk's decoding: ASCII stays where it lies; any other text, at every
// length and with its high byte at every place, decodes byte by byte through
// the table, in one scratch buffer reused from a longer text.
TEST(Cp1252Test, DecodesInPlaceOrIntoScratch) {
    std::string scratch;
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::string ascii(length, 'a');
        EXPECT_EQ(DUVEzo::Cp1252AsUtf8(ascii, scratch).data(), ascii.data());
        for (std::size_t at = 0; at < length; ++at) {
            for (unsigned char high : {0xE9, 0x80, 0x81}) {
                std::string bytes = ascii;
                bytes[at] = static_cast<char>(high);
                std::string expected;
                for (char c : bytes) {
                    expected += DUVEzo::Cp1252CharAsUtf8(static_cast<unsigned char>(c));
                }
                ASSERT_EQ(DUVEzo::Cp1252AsUtf8(bytes, scratch), expected) << length << " " << at;
            }
        }
    }
}

}  // namespace
