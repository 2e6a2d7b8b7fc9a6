// What a print-side benchmark needs before it makes its QApplication: the
// offscreen platform unless one is chosen, and a private runtime folder so Qt
// stays quiet.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace kolvebench {

inline void PrepareQtEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::temp().filePath(QStringLiteral("xdg-kolve-bench"));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
}

}  // namespace kolvebench
