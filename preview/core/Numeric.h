// Whole numbers as the settings store them: rounded to nearest with halves to
// even, and an overflow (error 6) when the value does not fit.
#pragma once

#include <QtGlobal>
#include <cmath>

#include "core/Contracts.h"

namespace KOLVEPreview {

[[noreturn]] inline void RaiseOverflow() {
    throw PlatformError(kErrOverflow, "Overflow");
}

inline double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

// 16-bit Integer.
inline qint16 ToInteger(double value) {
    const double r = RoundHalfEven(value);
    if (!(r >= -32768.0 && r <= 32767.0)) {
        RaiseOverflow();
    }
    return static_cast<qint16>(r);
}

// 32-bit Long.
inline qint32 ToLong(double value) {
    const double r = RoundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        RaiseOverflow();
    }
    return static_cast<qint32>(r);
}

}  // namespace KOLVEPreview
