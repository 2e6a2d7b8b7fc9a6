#include "platform/Application.h"

#include <QApplication>
#include <new>

#include "platform/PlatformError.h"

namespace KOLVEPreview {

namespace {
constexpr int kErrCannotCreateObject = 429;
}

void EnsureApplication() {
    // Qt keeps argc and argv for the application's whole life.
    static int argc = 1;
    static char name[] = "KOLVEPreview";
    static char* argv[] = {name, nullptr};

    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Ours lives as long as the process and is never destroyed: by the
        // time static objects go, Qt's own are gone and its destructor would
        // crash. Static storage keeps everything it holds reachable.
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
