// Late binding for IPrinter: a small Variant, dispatch identifiers looked up
// by name (any case), and Invoke by identifier. CreateObject makes an object
// by its programmatic identifier, "KOLVEPreview.IPrinter".
#pragma once

#include <KOLVEPreview/Export.h>

#include <QString>
#include <QtGlobal>
#include <memory>
#include <variant>
#include <vector>

namespace KOLVEPreview {

class VSFlexGrid;

using DISPID = qint32;

// Empty, Boolean, Integer, Long, Single, Double, String or an object (the
// only objects IPrinter takes are grids: a host's VSFlexGrid). Conversions follow the dispatch
// rules: numbers round to nearest with halves to even, a value out of range
// is an overflow (6), text that is not a number a type mismatch (13), and
// Empty reads as 0, "" or False.
class KOLVE_PREVIEW_EXPORT Variant {
  public:
    enum class Type { Empty, Bool, Int16, Int32, Float, Double, String, Object };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(qint16 value) : value_(value) {}
    Variant(qint32 value) : value_(value) {}
    Variant(float value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(QString value) : value_(std::move(value)) {}
    Variant(const char* value) : value_(QString::fromUtf8(value)) {}
    Variant(VSFlexGrid* grid) : value_(grid) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool IsEmpty() const { return type() == Type::Empty; }

    bool ToBool() const;
    qint16 ToInt16() const;
    qint32 ToInt32() const;
    float ToFloat() const;
    double ToDouble() const;
    QString ToString() const;
    // The object, or nullptr for Empty; anything else is a type mismatch.
    VSFlexGrid* ToObject() const;

    bool operator==(const Variant&) const = default;

  private:
    std::variant<std::monostate, bool, qint16, qint32, float, double, QString, VSFlexGrid*> value_;
};

// PropertyPutRef assigns an object by reference (SourceGrid takes it as well
// as PropertyPut).
enum class InvokeKind { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

// A late-bound object. Failures raise PlatformError: 438 for an unknown name
// or identifier, 450 for a wrong number of arguments, 13 for a type mismatch,
// and whatever the member itself raises.
class KOLVE_PREVIEW_EXPORT Dispatch {
  public:
    virtual ~Dispatch() = default;
    virtual DISPID GetIDsOfNames(const QString& name) const = 0;
    // Arguments in the member's own order (first argument first); optional
    // ones may be left off the end or passed Empty.
    virtual Variant Invoke(DISPID dispid, InvokeKind kind, const std::vector<Variant>& args) = 0;
};

// Makes an object by its programmatic identifier (any case); 429 when there
// is no such class.
KOLVE_PREVIEW_EXPORT std::unique_ptr<Dispatch> CreateObject(const QString& progId);

}  // namespace KOLVEPreview
