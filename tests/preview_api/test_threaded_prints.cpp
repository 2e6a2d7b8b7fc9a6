// Many host threads printing at once through the C entry point, with nothing
// started before (cold) and after the main thread printed once (warm): every
// run ends well and every thread's PDF has the pages of a one-thread print.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TempFolder.h"

namespace {

constexpr int kRows = 120;

// The pages pdfinfo counts; -1 when it cannot read the file.
int Pages(const std::string& pdf) {
    const std::string command = "pdfinfo '" + pdf + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
    if (!out) {
        return -1;
    }
    char line[512];
    while (std::fgets(line, sizeof line, out.get()) != nullptr) {
        int pages = 0;
        if (std::sscanf(line, "Pages: %d", &pages) == 1) {
            return pages;
        }
    }
    return -1;
}

int RunHost(int threads, const std::string& folder, const std::string& options = "") {
    const std::string command = std::string(KOLVE_THREADED_HOST) + " " + std::to_string(threads) +
                                " " + std::to_string(kRows) + " '" + folder + "' " + options +
                                " >/dev/null";
    return std::system(command.c_str());
}

TEST(ThreadedPrints, EveryThreadPrintsTheWholeReportColdAndWarm) {
    int reference = 0;
    {
        const kolve_test::TempFolder folder("kolve-threads");
        ASSERT_EQ(RunHost(1, folder.Path()), 0);
        reference = Pages(folder / "report-0.pdf");
        ASSERT_GT(reference, 1);
    }
    struct Case {
        int threads;
        const char* options;
    };
    const Case cases[] = {
        {4, ""}, {4, "--warm"}, {16, ""}, {16, "--warm"}, {4, "--silent"}, {16, "--warm --silent"},
    };
    for (const Case& c : cases) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::to_string(c.threads) + " threads " + c.options + ", run " +
                         std::to_string(run));
            const kolve_test::TempFolder folder("kolve-threads");
            ASSERT_EQ(RunHost(c.threads, folder.Path(), c.options), 0);
            for (int i = 0; i < c.threads; ++i) {
                EXPECT_EQ(Pages(folder / ("report-" + std::to_string(i) + ".pdf")), reference)
                    << "thread " << i;
            }
        }
    }
}

TEST(ThreadedPrints, WithADisplayTheStatusWindowsShowWhileTheThreadsPrint) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no xvfb-run";
    }
    const kolve_test::TempFolder folder("kolve-threads");
    const std::string command = "env -u QT_QPA_PLATFORM xvfb-run -a " +
                                std::string(KOLVE_THREADED_HOST) + " 4 " + std::to_string(kRows) +
                                " '" + folder.Path() + "' --warm >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const int warm = Pages(folder / "warm.pdf");
    ASSERT_GT(warm, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Pages(folder / ("report-" + std::to_string(i) + ".pdf")), warm) << "thread " << i;
    }
}

TEST(ThreadedPrints, QtSaysNothingOnTheHostsStandardErrorWithoutARuntimeFolder) {
    // The library makes the application here, so it names Qt's runtime
    // folder (under TMPDIR, as Qt would) instead of Qt warning about it.
    const kolve_test::TempFolder folder("kolve-threads");
    const std::string err = folder / "stderr.txt";
    const std::string command =
        "env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY "
        "-u QT_QPA_PLATFORM TMPDIR='" +
        folder.Path() + "' " + KOLVE_THREADED_HOST + " 4 20 '" + folder.Path() +
        "' >/dev/null 2>'" + err + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "");
    EXPECT_EQ(Pages(folder / "report-3.pdf"), Pages(folder / "report-0.pdf"));
}

}  // namespace
