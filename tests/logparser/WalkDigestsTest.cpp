// The digests the walker hands on with its rows are what the progress
// records store and a resumed import compares: each must be the hash of the
// file's own bytes before its offset, however the hash is spread over the
// walk; and the rows reach the writer as the filter made them, with the
// offsets the commits record. The logs are a few times the reader's window,
// so it slides under the walk, and fill more chunks than the queue holds.
#include <gtest/gtest.h>

#include <DUVEzo/ContentHash.h>
#include <cstdint>
#include <string>
#include <vector>

#include "LogFixture.h"
#include "RowFilter.h"
#include "RowPipeline.h"
#include "SiteResolver.h"
#include "UsageLogReader.h"
#include "platform/FileWindow.h"

namespace {

constexpr const char* kFarm = R"({
  "computerName": "SRV01",
  "virtualServers": [
    {"urls": ["http://portal"], "hostName": "portal", "port": 80, "iisInstanceId": 1}],
  "metabase": {"1": {"ServerBindings": [":80:"]}}})";
constexpr const char* kWeb = "http://portal/sites/a";

// A log built piece by piece, knowing where each entry ends and whether
// the visits report of kWeb keeps it.
struct Log {
    std::string bytes;
    std::vector<std::uint64_t> rowEnds;
    std::uint64_t walkEnd = 0;  // where the walk is to stop

    // Entries of varied lengths; in every other one the site address is
    // followed by a byte other than NUL, which the file must keep in its hash.
    void Add(std::size_t count, bool rows) {
        for (std::size_t i = 0; i < count; ++i) {
            logtest::Entry e;
            e.siteUrl = rows ? "http://portal" : "http://elsewhere";
            e.webPath = "sites/a";
            e.documentPath = "Shared Documents/" + std::string(i % 37, 'd') + ".doc";
            e.userName = "DOMAIN\\u" + std::to_string(bytes.size());
            std::string entry = logtest::Encode(e);
            if (i % 2 == 1) {
                entry[logtest::kSiteUrlAt + e.siteUrl.size()] = '!';
            }
            bytes += entry;
            if (rows) {
                rowEnds.push_back(bytes.size());
            }
        }
    }
    // Bytes that are no entry: stray ones, the start of one being written,
    // a bad one; the walk ends before them.
    void Tail(const std::string& tail) {
        walkEnd = bytes.size();
        bytes += tail;
    }
};

struct Walked {
    std::vector<DUVEzo::OffsetDigest> digests;
    std::vector<std::uint64_t> rowEnds;
    std::vector<std::vector<std::string>> rows;
    std::int32_t code = 0;
    std::uint64_t walkEnd = 0;
};

// The rows the filter keeps, entry by entry from start: what the chunks
// must carry.
std::vector<std::vector<std::string>> FilterRows(const std::string& path, std::uint64_t start,
                                                 DUVEzo::RowFilter& filter) {
    DUVEzo::UsageLogReader reader;
    EXPECT_TRUE(reader.OpenLog(path) == 0 && reader.StartAt(start) == 0);
    std::vector<std::vector<std::string>> rows;
    DUVEzo::UsageLogEntry entry;
    while (reader.NextEntry(entry) == DUVEzo::UsageLogReader::kEntry) {
        if (const DUVEzo::RowValues* row = filter.Test(entry)) {
            rows.emplace_back(row->Values.begin(), row->Values.begin() + row->Count);
        }
    }
    return rows;
}

TEST(WalkDigestsTest, EveryDigestIsTheFilesOwnHashAndEveryRowArrivesWhole) {
    constexpr std::size_t kBatch = 997;
    // About 150 bytes an entry: 7,000 entries are a window's worth.
    constexpr std::size_t kWindowOfEntries = 7'000;
    static_assert(DUVEzo::platform::FileWindow::kCapacity == 1 << 20);
    std::string badEntry = logtest::Encode(logtest::Entry{"http://portal", "sites/a", "x.doc"});
    badEntry[36] = 'x';  // no carriage return

    struct Case {
        const char* name;
        Log log;
        std::size_t resumeAfterRows = 0;  // 0: from the start
        std::int32_t code = DUVEzo::UsageLogReader::kEndOfLog;
    };
    std::vector<Case> cases;
    {
        Case& c = cases.emplace_back(Case{"rows to the file's end", {}});
        c.log.Add(3 * kWindowOfEntries, true);
        c.log.walkEnd = c.log.bytes.size();
    }
    {
        // The hash passes the last row's end long before the walk's end.
        Case& c = cases.emplace_back(Case{"entries that are no rows after the last row", {}});
        c.log.Add(kWindowOfEntries, true);
        c.log.Add(2 * kWindowOfEntries, false);
        c.log.Tail("stray bytes");
    }
    {
        Case& c = cases.emplace_back(Case{"an entry still being written at the end", {}});
        c.log.Add(2 * kWindowOfEntries + 5, true);
        c.log.Tail(badEntry.substr(0, 30));
    }
    {
        Case& c = cases.emplace_back(Case{"a bad entry", {}});
        c.log.Add(kWindowOfEntries, true);
        c.log.Add(kWindowOfEntries + 3, false);
        c.log.Tail(badEntry);
        c.log.Add(10, true);
        c.log.rowEnds.resize(c.log.rowEnds.size() - 10);

        c.code = DUVEzo::UsageLogReader::kNoCarriageReturn;
    }
    {
        Case& c = cases.emplace_back(Case{"resumed after the first rows", {}});
        c.log.Add(kWindowOfEntries, true);
        c.log.Add(kWindowOfEntries, false);
        c.log.Add(kWindowOfEntries, true);
        c.log.Add(kWindowOfEntries, false);
        c.log.walkEnd = c.log.bytes.size();
        c.resumeAfterRows = kWindowOfEntries + 1;
    }

    logtest::TempDir dir;
    logtest::WriteFile(dir.File("farm.json"), kFarm);
    const DUVEzo::LowerCaser lower;
    const DUVEzo::platform::FarmTopology farm = DUVEzo::OpenFarm(dir.File("farm.json"), kWeb);
    const DUVEzo::VirtualServerInfo site = DUVEzo::ResolveSite(kWeb, farm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("usage.log");
        logtest::WriteFile(path, c.log.bytes);
        const std::uint64_t start =
            c.resumeAfterRows == 0 ? 0 : c.log.rowEnds[c.resumeAfterRows - 1];

        DUVEzo::UsageLogReader reader;
        ASSERT_EQ(reader.OpenLog(path), 0);
        DUVEzo::FilePrefixHash before;
        ASSERT_TRUE(before.Open(path) && before.HashTo(start));
        ASSERT_EQ(reader.StartAt(start), 0);
        reader.HashWalkedBytes(before.State());

        DUVEzo::BindingAddresses bindings(site, std::string(kWeb) + "/", farm.ComputerName(),
                                          lower);
        DUVEzo::RowFilter filter("List Visits", 3, kWeb, "", "", "2026-12-22", bindings, lower);
        DUVEzo::RowQueue queue(4);
        Walked walked;
        {
            DUVEzo::WalkerThread walker({reader, filter, filter.Table().ColumnCount, true, kBatch},
                                        queue);
            for (bool last = false; !last;) {
                DUVEzo::RowChunk chunk = queue.Pop();
                // Chunks go round the queue: each refill must hold its own rows.
                for (std::size_t r = 0; r < chunk.Rows(); ++r) {
                    walked.rowEnds.push_back(chunk.nextOffsets[r]);
                    std::vector<std::string>& row = walked.rows.emplace_back();
                    for (std::size_t column = 0; column < chunk.columns; ++column) {
                        row.emplace_back(chunk.Value(r, column));
                    }
                }
                walked.digests.insert(walked.digests.end(), chunk.digests.begin(),
                                      chunk.digests.end());
                last = chunk.last;
                walked.code = chunk.code;
                walked.walkEnd = chunk.walkEnd;
                queue.Recycle(std::move(chunk));
            }
        }
        reader.CloseLog();

        // Every batchRows-th row's end, the last row's and the walk's end.
        const std::vector<std::uint64_t> rowEnds(
            c.log.rowEnds.begin() + static_cast<std::ptrdiff_t>(c.resumeAfterRows),
            c.log.rowEnds.end());
        std::vector<std::uint64_t> expected;
        for (std::size_t i = kBatch; i <= rowEnds.size(); i += kBatch) {
            expected.push_back(rowEnds[i - 1]);
        }
        if (rowEnds.size() % kBatch != 0) {
            expected.push_back(rowEnds.back());
        }
        expected.push_back(c.log.walkEnd);
        std::vector<std::uint64_t> offsets;
        for (const DUVEzo::OffsetDigest& d : walked.digests) {
            offsets.push_back(d.offset);
        }
        EXPECT_EQ(walked.code, c.code);
        EXPECT_EQ(walked.walkEnd, c.log.walkEnd);
        EXPECT_EQ(walked.rowEnds, rowEnds);
        EXPECT_EQ(walked.rows, FilterRows(path, start, filter));
        EXPECT_EQ(offsets, expected);

        DUVEzo::FilePrefixHash file;
        ASSERT_TRUE(file.Open(path));
        for (const DUVEzo::OffsetDigest& d : walked.digests) {
            ASSERT_TRUE(file.HashTo(d.offset));
            EXPECT_EQ(d.digest, file.Digest()) << "at " << d.offset;
        }
    }
}

}  // namespace
