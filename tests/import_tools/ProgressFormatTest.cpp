#include <gtest/gtest.h>

#include <ProgressMeter.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using KolveImport::FormatProgress;
using KolveImport::ProgressMeter;
using KolveImport::ProgressSample;

namespace {

const ProgressSample kHalfway{23'300'000, 46'600'000, 100'000, 66'000};

}  // namespace

TEST(ProgressFormat, ShowsDoneOfTotalRateAndTimeLeft) {
    const std::string line = FormatProgress("day.log", kHalfway, 2.0, 200);
    EXPECT_EQ(line,
              "day.log: 23.3/46.6 MB 50%, 100000/~200000 entries (50k/s), 66000 rows, 0:02 left");
    EXPECT_EQ(FormatProgress("big.log", {150'000'000, 300'000'000, 1, 0}, 0, 200),
              "big.log: 150/300 MB 50%, 1/~2 entries, 0 rows");
    // At the end the total is known: no estimate and no time left.
    const std::string done =
        FormatProgress("day.log", {46'600'000, 46'600'000, 200'000, 132'000}, 4.0, 200);
    EXPECT_EQ(done, "day.log: 46.6/46.6 MB 100%, 200000 entries (50k/s), 132000 rows");
}

// A line as wide as the terminal wraps and can no longer be redrawn in place.
TEST(ProgressFormat, FitsTheTerminalByShorteningTheLabelFirst) {
    const std::string figures = FormatProgress("", kHalfway, 2.0, 200).substr(2);
    struct Case {
        std::string label;
        std::size_t width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"[12/30] 2026-11-12.log", figures.size() + 16, "...-11-12.log: " + figures},
        {"[12/30] 2026-11-12.log", figures.size() + 3, figures},
        {"x", 20, figures.substr(0, 19)},
        // Cut after the two-byte letter, never through it.
        {"[1/2] \xC3\xBC"
         "bersicht.log",
         figures.size() + 19, "...bersicht.log: " + figures},
        {"[1/2] \xC3\xBC"
         "bersicht.log",
         figures.size() + 20,
         "...\xC3\xBC"
         "bersicht.log: " +
             figures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + " in " + std::to_string(c.width));
        const std::string line = FormatProgress(c.label, kHalfway, 2.0, c.width);
        EXPECT_EQ(line, c.expected);
        EXPECT_LT(line.size(), c.width);
    }
}

// The jobs of a run share one disabled meter: it must keep nothing, or their
// labels race on it (that corrupted the heap of an eight-job import).
TEST(ProgressMeter, DisabledIsSharedSafelyByJobs) {
    // What a meter wrote, read back from its file.
    auto written = [](std::FILE* file) {
        std::fflush(file);
        std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        return text;
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> quietOut(std::tmpfile(), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> shownOut(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(quietOut && shownOut);
    {
        ProgressMeter quiet(quietOut.get(), false);
        std::vector<std::thread> jobs;
        for (int j = 0; j < 8; ++j) {
            jobs.emplace_back([&quiet, j] {
                for (int i = 0; i < 20000; ++i) {
                    quiet.Start("[" + std::to_string(i) + "/16] 2026-11-" + std::to_string(j) +
                                ".log");
                    quiet.Update({1, 2, 3, 4});
                    quiet.Erase();
                }
            });
        }
        for (std::thread& job : jobs) {
            job.join();
        }
    }
    EXPECT_EQ(written(quietOut.get()), "");
    // The same calls on one enabled meter do draw, so the silence above is
    // the disabled meter's own.
    {
        ProgressMeter shown(shownOut.get(), true);
        shown.Start("[1/16] 2026-11-1.log");
        shown.Update({1, 2, 3, 4});
        shown.Erase();
    }
    EXPECT_NE(written(shownOut.get()).find("2026-11-1.log"), std::string::npos);
}
