// The error report: a message box, then one appended line in the error log.
// Catching procedures report a failure once here and return normally.
#pragma once

#include <QString>
#include <exception>

#include "core/Contracts.h"

namespace KOLVEPreview {

// Module numbers of the catching procedures' source texts.
namespace Module {
inline constexpr int kIPrinter = 9000;
inline constexpr int kPreview = 9003;
inline constexpr int kPrintStatus = 9004;
inline constexpr int kPrintDialog = 9006;
inline constexpr int kPageEngine = 9007;
}  // namespace Module

// "9007.CopyGrid" from 9007 and "CopyGrid".
QString SourceText(int module, const QString& procedure);

// Shows "Unable to <action>\r\nError: <number> - <description>" titled
// "KOLVE Preview", then appends the log line. When the log path is empty or
// the file cannot be written, the line goes to standard error instead.
void LogError(QString number, QString description, QString source);

// True while a report's message box is up, and while the activation that
// its closing raises runs: a window ignores those activations, so a failed
// step does not run again under another name before its caller has reported.
bool ReportingFailure();

// The log line without its CR LF: date and time, tab, PrinterComponent.<source>,
// tab, number, tab, description.
QString ErrorLogLine(const QString& number, const QString& description, const QString& source);

// Number and description of any caught failure: PlatformError as raised,
// std::bad_alloc as 7 "Out of memory", any other exception as 51.
struct FailureInfo {
    int number;
    QString description;
};
FailureInfo DescribeFailure(const std::exception& error);

// The catching convention: runs body; a PlatformError or std::exception is
// reported once under `source` and swallowed. Returns false after a failure.
template <class Body>
bool Catching(const QString& source, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        const FailureInfo info = DescribeFailure(error);
        LogError(QString::number(info.number), info.description, source);
        return false;
    }
}

}  // namespace KOLVEPreview
