// What is not a regular file, as the log and as the farm file: a clear
// answer at once, never a hang. And file names are bytes, UTF-8 or not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "LogFixture.h"
#include "SiteResolver.h"
#include "UsageLogReader.h"

namespace {

using namespace std::chrono_literals;

// Runs work in a child process and gives its exit status, or nothing when it
// has not finished within the limit (it is then killed): a hang fails the
// test instead of stopping it.
std::optional<int> InChild(const std::function<int()>& work, std::chrono::milliseconds limit) {
    const pid_t pid = ::fork();
    // The child works on a copy of the parent's memory, so only its exit status comes back. _exit
    // skips destructors and exit handlers: the child must not remove the fixture's folder, which
    // the parent still uses, nor write out buffered test output twice.
    if (pid == 0) {
        ::_exit(work());
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child still runs and its pid once it has ended, so a
    // quick child costs about a millisecond and not the whole limit.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // SIGKILL cannot be caught or blocked, so the second waitpid, which does wait, returns
        // soon and leaves no zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(1ms);
    }
    // A child ended by a signal gives 128 plus its number, as shells do: a segmentation fault (11
    // on Linux) gives 139, which cannot pass for the 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class OddFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        fifo_ = dir_.File("fifo");
        // Nobody opens this one for writing, so a plain read-only open of it would block until a
        // writer came.
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        // A FIFO that has a writer opens even without O_NONBLOCK, and its
        // reads then wait for ever.
        held_ = dir_.File("held-fifo");
        ASSERT_EQ(::mkfifo(held_.c_str(), 0600), 0);
        // The order matters: a non-blocking open for writing fails with ENXIO while no reader has
        // the FIFO open, whereas the one for reading succeeds without a writer.
        reader_ = ::open(held_.c_str(), O_RDONLY | O_NONBLOCK);
        writer_ = ::open(held_.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer_, 0);
    }
    // Runs before dir_ is destroyed, so both ends are closed when the folder goes.
    void TearDown() override {
        ::close(writer_);
        ::close(reader_);
    }

    struct Odd {
        const char* name;
        std::string path;
    };
    // The devices fail in opposite ways if taken for files: /dev/zero never reaches an end, and
    // /dev/null ends at once like an empty log, which has a code of its own, -3.
    std::vector<Odd> OddFiles() const {
        return {{"FIFO", fifo_},
                {"FIFO with a writer", held_},
                {"endless device", "/dev/zero"},
                {"empty device", "/dev/null"},
                {"directory", dir_.Path()}};
    }

    logtest::TempDir dir_;
    std::string fifo_, held_;
    int reader_ = -1, writer_ = -1;
};

TEST_F(OddFilesTest, LogThatIsNoRegularFileGivesMinusOneAtOnce) {
    for (const Odd& odd : OddFiles()) {
        SCOPED_TRACE(odd.name);
        const std::optional<int> status = InChild(
            [&] {
                DUVEzo::UsageLogReader reader;
                const std::int32_t code = reader.OpenLog(odd.path);
                // A failed expectation in the child would be lost to the parent, so both
                // conditions are folded into the exit status: 0 when they hold, 1 otherwise.
                return code == DUVEzo::UsageLogReader::kOpenFailed && !reader.IsOpen() ? 0 : 1;
            },
            1000ms);
        // Must stop the test here, since an empty status may not be dereferenced below.
        ASSERT_TRUE(status.has_value()) << "the open hung";
        EXPECT_EQ(*status, 0);
    }
}

TEST_F(OddFilesTest, FarmFileThatIsNoRegularFileIsAClearErrorAtOnce) {
    for (const Odd& odd : OddFiles()) {
        SCOPED_TRACE(odd.name);
        const std::optional<int> status = InChild(
            [&] {
                // Tells the outcomes apart by status: 0 for an error that names the path and the
                // reason, 1 for a FarmError with another text, 2 when nothing was thrown.
                try {
                    DUVEzo::OpenFarm(odd.path, "http://portal/");
                } catch (const DUVEzo::platform::FarmError& e) {
                    const std::string what = e.what();
                    return what.find(odd.path) != std::string::npos &&
                                   what.find("is not a regular file") != std::string::npos
                               ? 0
                               : 1;
                }
                return 2;
            },
            1000ms);
        ASSERT_TRUE(status.has_value()) << "reading the farm file hung";
        EXPECT_EQ(*status, 0);
    }
}

TEST(FileNamesTest, NamesThatAreNotUtf8AreUsedAsBytes) {
    logtest::TempDir dir;
    logtest::Entry entry;
    entry.siteUrl = "http://portal";
    entry.documentPath = "a.doc";
    const std::string log = dir.File("usage-\xE9\xFF.log");  // windows-1252, not UTF-8
    logtest::WriteFile(log, logtest::Encode(entry));
    DUVEzo::UsageLogReader reader;
    ASSERT_EQ(reader.OpenLog(log), DUVEzo::UsageLogReader::kOpened);
    DUVEzo::UsageLogEntry read;
    EXPECT_EQ(reader.NextEntry(read), DUVEzo::UsageLogReader::kEntry);
    EXPECT_EQ(read.DocumentPath, "a.doc");
    reader.CloseLog();

    // 0xC3 starts a two-byte UTF-8 sequence that the parenthesis does not continue, and 0x80 is a
    // continuation byte with no start.
    const std::string farm = dir.File("farm-\xC3(\x80.json");
    logtest::WriteFile(farm, R"({"computerName": "SRV01", "virtualServers": [
        {"urls": ["http://portal"], "hostName": "portal", "port": 80, "iisInstanceId": 1}],
        "metabase": {"1": {"ServerBindings": [":80:"]}}})");
    const DUVEzo::VirtualServerInfo site =
        DUVEzo::ResolveSite("http://portal/", DUVEzo::OpenFarm(farm, "http://portal/"));
    // The binding stands only in the file's metabase, so this shows that the file was read and not
    // just that its name was accepted.
    EXPECT_EQ(site.Bindings, std::vector<std::string>{":80:"});
}

}  // namespace
