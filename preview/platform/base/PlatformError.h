// The one error type that platform operations raise: a number and a
// description, like the platform's own error objects.
#pragma once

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

class PlatformError : public std::exception {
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
