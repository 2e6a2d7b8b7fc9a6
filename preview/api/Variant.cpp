#include <KOLVEPreview/Dispatch.h>

#include <cmath>
#include <limits>

#include "core/Contracts.h"
#include "core/Numeric.h"
#include "platform/grid/FlexGrid.h"

namespace KOLVEPreview {

namespace {

// Being noreturn lets the conversions end in this call without a return value after their switch.
[[noreturn]] void RaiseTypeMismatch() {
    throw PlatformError(13, "Type mismatch");
}

double ParseNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        RaiseTypeMismatch();
    }
    return value;
}

}  // namespace

double Variant::ToDouble() const {
    switch (type()) {
        case Type::Empty:
            return 0;
        case Type::Bool:
            return std::get<bool>(value_) ? -1 : 0;  // True is -1 in the dispatch world
        case Type::Int16:
            return std::get<qint16>(value_);
        case Type::Int32:
            return std::get<qint32>(value_);
        case Type::Float:
            return std::get<float>(value_);
        case Type::Double:
            return std::get<double>(value_);
        case Type::String:
            return ParseNumber(std::get<QString>(value_));
        case Type::Object:
            break;
    }
    RaiseTypeMismatch();
}

// The words True and False are tried first, in any case. Other text must be a number: "0" is
// false, "2" is true, "yes" raises a type mismatch.
bool Variant::ToBool() const {
    if (type() == Type::Bool) {
        return std::get<bool>(value_);
    }
    if (type() == Type::String) {
        const QString text = std::get<QString>(value_).trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return ToDouble() != 0;
}

qint16 Variant::ToInt16() const {
    if (type() == Type::Int16) {
        return std::get<qint16>(value_);
    }
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return ToInteger(ToDouble());
}

qint32 Variant::ToInt32() const {
    if (type() == Type::Int32) {
        return std::get<qint32>(value_);
    }
    // A double holds every 32-bit whole number exactly, so the detour loses nothing.
    return ToLong(ToDouble());
}

float Variant::ToFloat() const {
    if (type() == Type::Float) {
        return std::get<float>(value_);
    }
    const double value = ToDouble();
    // Casting a finite double beyond float's range is undefined in C++, so it is stopped here;
    // infinity and NaN pass through.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        RaiseOverflow();
    }
    return static_cast<float>(value);
}

QString Variant::ToString() const {
    switch (type()) {
        case Type::Empty:
            return {};
        case Type::Bool:
            return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Int16:
            return QString::number(std::get<qint16>(value_));
        case Type::Int32:
            return QString::number(std::get<qint32>(value_));
        case Type::Float:
            // Seven digits hide the noise of single precision: 0.1f gives "0.1", not
            // "0.100000001490116".
            return QString::number(std::get<float>(value_), 'g', 7);
        case Type::Double:
            return QString::number(std::get<double>(value_), 'g', 15);
        case Type::String:
            return std::get<QString>(value_);
        case Type::Object:
            break;
    }
    RaiseTypeMismatch();
}

VSFlexGrid* Variant::ToObject() const {
    // Empty stands for no object; SetSourceGrid takes the null pointer as no grid.
    if (type() == Type::Empty) {
        return nullptr;
    }
    if (type() != Type::Object) {
        RaiseTypeMismatch();
    }
    return std::get<VSFlexGrid*>(value_);
}

}  // namespace KOLVEPreview
