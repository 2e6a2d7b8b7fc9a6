#include "core/LogError.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringEncoder>
#include <cstdio>
#include <new>

#include "core/PrintControlVariables.h"
#include "platform/base/PlatformState.h"
#include "platform/forms/MessageBox.h"

namespace KOLVEPreview {

namespace {

const QString kTitle = QStringLiteral("KOLVE Preview");

// How many reports of this thread have their message box up.
struct ReportsShown {
    int count = 0;
};

// The general date text: short date, a blank, long time. Qt's long time
// carries the time zone, which the general date never shows.
QString GeneralDateText(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat);
}

// In the system's 8-bit code page (the locale's encoding here).
QByteArray Encode(const QString& text) {
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

bool AppendToLog(const QString& path, const QByteArray& line) {
    if (path.isEmpty()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    const bool written = file.write(line) == line.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

}  // namespace

QString SourceText(int module, const QString& procedure) {
    return QString::number(module) + QLatin1Char('.') + procedure;
}

QString ErrorLogLine(const QString& number, const QString& description, const QString& source) {
    return GeneralDateText(QDateTime::currentDateTime()) + QLatin1Char('\t') +
           QStringLiteral("PrinterComponent.") + source + QLatin1Char('\t') + number +
           QLatin1Char('\t') + description;
}

void LogError(QString number, QString description, QString source) {
    const QString text = QStringLiteral("Unable to ") + Settings().strAction +
                         QStringLiteral("\r\nError: ") + number + QStringLiteral(" - ") +
                         description;
    try {
        ReportsShown& shown = PlatformState::ForThisThread().Slot<ReportsShown>();
        ++shown.count;
        struct Closed {
            ReportsShown& shown;
            ~Closed() { --shown.count; }
        } closed{shown};
        MsgBox(text, msgbox::kOkOnly | msgbox::kInformation, kTitle);
    } catch (const std::exception& error) {
        // A box that cannot be shown must not hide the failure: it still gets logged.
        std::fprintf(stderr, "KOLVE Preview: message box failed: %s\n", error.what());
    }

    const QByteArray line = Encode(ErrorLogLine(number, description, source) + "\r\n");
    if (!AppendToLog(Settings().strErrorLogFile, line)) {
        // No log to write to: the failure must still not reach the host.
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
}

bool ReportingFailure() {
    return PlatformState::ForThisThread().Slot<ReportsShown>().count > 0;
}

FailureInfo DescribeFailure(const std::exception& error) {
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
        return {platform->Number(), platform->Description()};
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return {7, QStringLiteral("Out of memory")};
    }
    return {51, QString::fromLocal8Bit(error.what())};
}

}  // namespace KOLVEPreview
