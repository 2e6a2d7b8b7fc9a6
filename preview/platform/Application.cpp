#include "platform/Application.h"

#include <QApplication>
#include <memory>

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
    static std::unique_ptr<QApplication> ours;

    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ours = std::make_unique<QApplication>(argc, argv);
        return;
    }
    if (!qobject_cast<QApplication*>(app))
        throw PlatformError(kErrCannotCreateObject,
                            QStringLiteral("The host's application object is not a QApplication; "
                                           "the print side needs one to show its windows"));
}

}  // namespace KOLVEPreview
