// The library's own application object, for hosts that have none.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/base/Application.h"
#include "platform/base/PlatformError.h"
#include "platform/print/Printers.h"

using namespace KOLVEPreview;

namespace {

// Exits 0 when EnsureApplication refuses the host's QCoreApplication.
[[noreturn]] void RunWithHostCoreApplication() {
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication host(argc, argv);
    try {
        EnsureApplication();
    } catch (const PlatformError& error) {
        std::exit(error.Number() == 429 && !error.Description().isEmpty() ? 0 : 2);
    }
    std::exit(1);
}

// Exits 0 when asking for the printers made the application object that
// Qt needs to list the system's queues.
[[noreturn]] void CountPrintersWithoutAnApplication() {
    if (QCoreApplication::instance())
        std::exit(2);
    Printers::Count();
    std::exit(qobject_cast<QApplication*>(QCoreApplication::instance()) ? 0 : 1);
}

// Exits 0 when, with no display to reach and no platform chosen, the library
// still gets an application object instead of Qt aborting the host.
[[noreturn]] void CreateWithoutADisplay() {
    if (QCoreApplication::instance())
        std::exit(2);
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    EnsureApplication();
    std::exit(QGuiApplication::platformName() == QStringLiteral("offscreen") ? 0 : 1);
}

TEST(EnsureApplication, CreatesOneQApplicationWhenTheHostHasNone) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EnsureApplication();
    QCoreApplication* first = QCoreApplication::instance();
    ASSERT_NE(qobject_cast<QApplication*>(first), nullptr);
    EnsureApplication();
    EXPECT_EQ(QCoreApplication::instance(), first);
}

TEST(EnsureApplicationDeathTest, RefusesAHostCoreApplication) {
    // In a fresh process: the test above leaves a QApplication behind.
    EXPECT_EXIT(RunWithHostCoreApplication(), ::testing::ExitedWithCode(0), "");
}

TEST(EnsureApplicationDeathTest, ThePrintersCollectionLooksAtTheSystemsQueues) {
    EXPECT_EXIT(CountPrintersWithoutAnApplication(), ::testing::ExitedWithCode(0), "");
}

TEST(EnsureApplicationDeathTest, FallsBackToOffscreenWithoutADisplay) {
    EXPECT_EXIT(CreateWithoutADisplay(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
