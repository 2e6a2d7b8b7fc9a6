#include "platform/base/Application.h"

#include <QApplication>
#include <cstdlib>
#include <new>

#include "platform/base/PlatformError.h"

namespace KOLVEPreview {

namespace {
constexpr int kErrCannotCreateObject = 429;

// Qt aborts the whole process when its platform cannot start. With no display
// to reach and no platform chosen, windows could not be seen anyway, so the
// library falls back to the offscreen platform and direct printing still works.
bool NoDisplayToReach() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}
}  // namespace

void EnsureApplication() {
    // Qt keeps argc and argv for the application's whole life.
    static int argc = 1;
    static char name[] = "KOLVEPreview";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, nullptr, nullptr, nullptr};

    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Ours lives as long as the process and is never destroyed: by the
        // time static objects go, Qt's own are gone and its destructor would
        // crash. Static storage keeps everything it holds reachable.
        if (NoDisplayToReach()) {
            argv[1] = platformOption;
            argv[2] = offscreen;
            argc = 3;
        }
        alignas(QApplication) static unsigned char storage[sizeof(QApplication)];
        new (storage) QApplication(argc, argv);
        return;
    }
    if (!qobject_cast<QApplication*>(app))
        throw PlatformError(kErrCannotCreateObject,
                            QStringLiteral("The host's application object is not a QApplication; "
                                           "the print side needs one to show its windows"));
}

}  // namespace KOLVEPreview
