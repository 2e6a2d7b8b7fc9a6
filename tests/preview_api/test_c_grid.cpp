// The grid of the C entry point: every bad row, column, size or count is an
// error number, never a crash, and the grid stays usable.
#include <KOLVEPreview/kolve_preview.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using GridPtr = std::unique_ptr<kolve_grid, decltype(&KOLVEPreview_ReleaseGrid)>;

// Pairs the grid with its release function, so a test that an ASSERT ends early still frees it. A
// null result is fine too, since unique_ptr does not call its deleter on null.
GridPtr MakeGrid(int32_t rows, int32_t cols) {
    return GridPtr(KOLVEPreview_CreateGrid(rows, cols), &KOLVEPreview_ReleaseGrid);
}

// Zero is a valid count: a grid of 0 by 0 is made, and just a count below zero gives null.
TEST(CGrid, CountsBelowZeroMakeNoGrid) {
    EXPECT_EQ(KOLVEPreview_CreateGrid(-1, 3), nullptr);
    EXPECT_EQ(KOLVEPreview_CreateGrid(3, -1), nullptr);
    EXPECT_NE(MakeGrid(0, 0), nullptr);
}

// Rows and columns count from 0, so in this grid of 3 rows and 2 columns the last cell is (2, 1),
// while row 3 or column 2 gives 9. A bad value at a valid place gives 380 instead. For a width, -1
// is accepted as the default, but -20 is refused.
TEST(CGrid, BadArgumentsGiveTheirErrorNumbers) {
    const GridPtr grid = MakeGrid(3, 2);
    ASSERT_NE(grid, nullptr);
    kolve_grid* g = grid.get();
    // The calls run in this order on one grid, so successes that follow failures show that a
    // refused call leaves it usable.
    const struct {
        const char* what;
        std::function<int32_t()> call;
        int32_t number;
    } cases[] = {
        {"text in a cell", [&] { return KOLVEPreview_GridSetText(g, 2, 1, "é ok"); }, 0},
        {"NULL text", [&] { return KOLVEPreview_GridSetText(g, 0, 0, nullptr); }, 0},
        {"text past the last row", [&] { return KOLVEPreview_GridSetText(g, 3, 0, "x"); }, 9},
        {"text past the last column", [&] { return KOLVEPreview_GridSetText(g, 0, 2, "x"); }, 9},
        {"text in row -1", [&] { return KOLVEPreview_GridSetText(g, -1, 0, "x"); }, 9},
        {"a width", [&] { return KOLVEPreview_GridSetColWidth(g, 1, 2000); }, 0},
        {"the default width", [&] { return KOLVEPreview_GridSetColWidth(g, 1, -1); }, 0},
        {"a negative width", [&] { return KOLVEPreview_GridSetColWidth(g, 1, -20); }, 380},
        {"the width of column 2", [&] { return KOLVEPreview_GridSetColWidth(g, 2, 100); }, 9},
        {"a height", [&] { return KOLVEPreview_GridSetRowHeight(g, 2, 300); }, 0},
        {"a negative height", [&] { return KOLVEPreview_GridSetRowHeight(g, 0, -2); }, 380},
        {"the height of row 3", [&] { return KOLVEPreview_GridSetRowHeight(g, 3, 300); }, 9},
        {"fixed rows and columns", [&] { return KOLVEPreview_GridSetFixed(g, 1, 1); }, 0},
        {"more fixed rows than rows", [&] { return KOLVEPreview_GridSetFixed(g, 4, 0); }, 380},
        {"more fixed columns than columns", [&] { return KOLVEPreview_GridSetFixed(g, 1, 3); },
         380},
        {"negative fixed rows", [&] { return KOLVEPreview_GridSetFixed(g, -1, 0); }, 380},
        {"column widths from the texts", [&] { return KOLVEPreview_GridAutoSize(g); }, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.number) << c.what;
        // Read right after the call, as it tells of the latest one. A success must clear it: "a
        // width" follows a refused row -1 and still expects an empty text.
        const std::string description = KOLVEPreview_GridLastErrorDescription(g);
        EXPECT_EQ(description.empty(), c.number == 0) << c.what << ": " << description;
    }
}

// Without a grid the description is an empty string, not null, so a caller can print it unchecked.
// Releasing null is allowed.
TEST(CGrid, NoGridIsObjectNotSet) {
    EXPECT_EQ(KOLVEPreview_GridSetText(nullptr, 0, 0, "x"), 91);
    EXPECT_EQ(KOLVEPreview_GridSetColWidth(nullptr, 0, 10), 91);
    EXPECT_EQ(KOLVEPreview_GridSetRowHeight(nullptr, 0, 10), 91);
    EXPECT_EQ(KOLVEPreview_GridSetFixed(nullptr, 0, 0), 91);
    EXPECT_STREQ(KOLVEPreview_GridLastErrorDescription(nullptr), "");
    KOLVEPreview_ReleaseGrid(nullptr);
}

// The order matters: "PDF" can be made current once it is registered, and the paper calls, which
// name no printer, come after that.
TEST(CPrinters, BadNamesAndPathsGiveTheirErrorNumbers) {
    EXPECT_EQ(KOLVEPreview_RegisterPdfPrinter(nullptr, "/tmp/x.pdf"), 380);
    EXPECT_EQ(KOLVEPreview_RegisterPdfPrinter("", "/tmp/x.pdf"), 380);
    EXPECT_EQ(KOLVEPreview_RegisterPdfPrinter("PDF", ""), 380);
    EXPECT_EQ(KOLVEPreview_SetCurrentPrinter("No such printer"), 482);
    EXPECT_EQ(KOLVEPreview_RegisterPdfPrinter("PDF", "/tmp/x.pdf"), 0);
    EXPECT_EQ(KOLVEPreview_SetCurrentPrinter("PDF"), 0);
    EXPECT_EQ(KOLVEPreview_SetPrinterPaper(9, 2), 0);
    EXPECT_EQ(KOLVEPreview_SetPrinterPaper(9, 3), 380);
}

// What a queue's job is refused for before any spooler is asked (the jobs
// themselves are tried on a real scheduler with the queue tests).
TEST(CQueueJobs, BadJobsGiveTheirErrorNumbersAndReasons) {
    // The path names no file, so even a job with good fields stops before a spooler. Fields not
    // set here are zero.
    const auto job = [](const char* queue, int32_t copies, int32_t paper, int32_t duplex) {
        kolve_queue_job j{};
        j.queue = queue;
        j.pdfPath = "/nonexistent/report.pdf";
        j.copies = copies;
        j.paperSize = paper;
        j.duplex = duplex;
        return j;
    };
    // The first four jobs lack a readable file too, yet expect 380 and not 482: the fields are
    // checked before the file. The last has good fields and so gets as far as the file.
    const struct {
        const char* what;
        kolve_queue_job job;
        int32_t number;
        const char* reason;
    } cases[] = {
        {"no queue", job(nullptr, 0, 0, 0), 380, "queue"},
        {"negative copies", job("q", -1, 0, 0), 380, "Copies -1"},
        {"an unknown paper", job("q", 0, 99, 0), 380, "PaperSize 99"},
        {"duplex past 3", job("q", 0, 0, 4), 380, "Duplex 4"},
        {"no such file", job("q", 1, 9, 1), 482, "cannot read the job's file"},
    };
    for (const auto& c : cases) {
        // Both start with values no refusal should leave, so the checks pass only if the call
        // itself writes an id of 0 and a reason.
        int32_t id = -1;
        char reason[200] = "left over";
        EXPECT_EQ(KOLVEPreview_SubmitQueueJob(&c.job, &id, reason, sizeof reason), c.number)
            << c.what;
        EXPECT_EQ(id, 0) << c.what;
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos)
            << c.what << ": " << reason;
    }

    int32_t id = -1;
    // Eight bytes hold seven characters and the NUL, so the reason is cut after "Object ", the
    // space being the seventh.
    char reason[8] = "xxxxxxx";
    EXPECT_EQ(KOLVEPreview_SubmitQueueJob(nullptr, &id, reason, sizeof reason), 91);
    EXPECT_EQ(id, 0);
    // Cut to the buffer, its NUL included.
    EXPECT_STREQ(reason, "Object ");
    // An empty queue name is refused like a null one. The id and the reason are optional: null for
    // either still gives the error number.
    const kolve_queue_job noQueue = job("", 0, 0, 0);
    EXPECT_EQ(KOLVEPreview_SubmitQueueJob(&noQueue, nullptr, nullptr, 0), 380);
    EXPECT_EQ(KOLVEPreview_SubmitQueueJob(&noQueue, nullptr, reason, 0), 380);
    // With a size of 0 nothing may be written, not even a NUL, so the text of the earlier call is
    // still there.
    EXPECT_STREQ(reason, "Object ");
}

}  // namespace
