// The one error type the print side raises: a number and a description,
// like the platform's own error objects. The grid's members and the
// dispatch layer raise it to their callers.
#pragma once

#include <KOLVEPreview/Export.h>

#include <QString>
#include <exception>
#include <string>

namespace KOLVEPreview {

// Familiar numbers where one fits.
enum PlatformErrorNumber : int {
    kErrOverflow = 6,
    kErrSubscriptOutOfRange = 9,
    kErrObjectNotSet = 91,
    kErrInvalidPropertyValue = 380,
    kErrPrinter = 482,
};

class KOLVE_PREVIEW_EXPORT PlatformError : public std::exception {
  public:
    PlatformError(int number, QString description)
        : number_(number),
          description_(std::move(description)),
          what_(description_.toStdString()) {}
    int Number() const noexcept { return number_; }
    const QString& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    int number_;
    QString description_;
    std::string what_;
};

}  // namespace KOLVEPreview
