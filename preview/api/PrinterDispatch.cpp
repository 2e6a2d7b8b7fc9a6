/*
 * Lets a caller drive IPrinter by name and number, with arguments as Variants. CreateObject makes
 * the object, GetIDsOfNames turns a member's name into its identifier, and Invoke uses that
 * identifier with a call kind to pick the IPrinter member. Arguments checks the count and fills in
 * omitted values before the member runs. Failures leave as PlatformError: 429 for an unknown
 * class, 438 for an unknown member or a kind it does not offer, 450 for a wrong argument count.
 */
#include "api/PrinterDispatch.h"

#include <array>

#include "core/Contracts.h"

namespace KOLVEPreview {

namespace {

// One row of the name table. The name is a literal, so the pointer holds for the whole run.
struct Member {
    const char* name;
    DISPID id;
};

// The order plays no part in the lookup. The size must match the rows: a larger one would leave
// entries with a null name. A new member also needs its case in Invoke, or its name resolves and
// the call still raises 438.
constexpr std::array<Member, 14> kMembers{{
    {"HasPrinter", DispId::HasPrinter},
    {"CurrDate", DispId::CurrDate},
    {"Title1", DispId::Title1},
    {"Title4", DispId::Title4},
    {"Title2", DispId::Title2},
    {"Title3", DispId::Title3},
    {"IsDefaultPrinter", DispId::IsDefaultPrinter},
    {"SourceGrid", DispId::SourceGrid},
    {"FixedRows", DispId::FixedRows},
    {"StartRow", DispId::StartRow},
    {"ShowPreview", DispId::ShowPreview},
    {"PrintReport", DispId::PrintReport},
    {"TitleSeprator", DispId::TitleSeprator},
    {"ErrorLogFile", DispId::ErrorLogFile},
}};

// Being noreturn, it lets Invoke end in this call without a return value.
[[noreturn]] void RaiseNotSupported() {
    throw PlatformError(438, "Object doesn't support this property or method");
}

[[noreturn]] void RaiseWrongArguments() {
    throw PlatformError(450, "Wrong number of arguments or invalid property assignment");
}

// A kind can carry several bits at once, so each is tested on its own: method and get combined
// makes both flags true in Invoke.
bool Has(InvokeKind kind, InvokeKind bit) {
    return (static_cast<int>(kind) & static_cast<int>(bit)) != 0;
}

// The arguments of one call: count checked, omitted optional ones defaulted.
class Arguments {
  public:
    // Invoke also builds a temporary from (args, 0, 0) just for this check, to refuse arguments
    // where none are taken. With (args, 1, 4), no arguments or five raise 450.
    Arguments(const std::vector<Variant>& args, size_t required, size_t total) : args_(args) {
        if (args.size() < required || args.size() > total) {
            RaiseWrongArguments();
        }
    }
    const Variant& operator[](size_t i) const {
        // Static, so the reference returned for an index past the end stays valid after the call.
        static const Variant empty;
        return i < args_.size() ? args_[i] : empty;
    }
    // A missing argument and an Empty one are treated alike, so a caller can skip one in the
    // middle by passing Empty. A given value that does not convert raises the Variant's own error.
    QString String(size_t i, const QString& fallback) const {
        return (*this)[i].IsEmpty() ? fallback : (*this)[i].ToString();
    }
    qint16 Int16(size_t i, qint16 fallback) const {
        return (*this)[i].IsEmpty() ? fallback : (*this)[i].ToInt16();
    }
    qint32 Int32(size_t i, qint32 fallback) const {
        return (*this)[i].IsEmpty() ? fallback : (*this)[i].ToInt32();
    }

  private:
    // A reference, not a copy: the list must outlive this object, as it does within Invoke and
    // CallTitle.
    const std::vector<Variant>& args_;
};

using TitleSetter = void (IPrinter::*)(const QString&, TitleAlignment, const QString&, qint16);

// Shared by the four title members, which differ only in setter and default size. With the
// arguments "Sales" and 2, the setter gets the message "Sales", alignment 2, the default font name
// and defaultSize. An omitted font thus arrives as the default one, not as the empty text that
// SetTitle takes for "keep".
Variant CallTitle(IPrinter& printer, TitleSetter setter, qint16 defaultSize,
                  const std::vector<Variant>& args) {
    const Arguments a(args, 1, 4);
    (printer.*setter)(a[0].ToString(),
                      static_cast<TitleAlignment>(a.Int32(1, TitleDefaults::Alignment)),
                      a.String(2, TitleDefaults::FontName()), a.Int16(3, defaultSize));
    return {};
}

}  // namespace

DISPID PrinterDispatch::GetIDsOfNames(const QString& name) const {
    for (const Member& member : kMembers) {
        // Case is ignored, so "title1" and "TITLE1" both find Title1.
        if (name.compare(QLatin1String(member.name), Qt::CaseInsensitive) == 0) {
            return member.id;
        }
    }
    throw PlatformError(
        438, QStringLiteral("Object doesn't support this property or method: %1").arg(name));
}

// Finds the member by identifier, then checks that it offers the requested kind. A kind it does
// not offer breaks out of the switch and ends at RaiseNotSupported, the same as an unknown
// identifier.
Variant PrinterDispatch::Invoke(DISPID dispid, InvokeKind kind, const std::vector<Variant>& args) {
    IPrinter& p = printer_;
    const bool method = Has(kind, InvokeKind::Method);
    const bool get = Has(kind, InvokeKind::PropertyGet);
    const bool put = Has(kind, InvokeKind::PropertyPut);
    const bool putRef = Has(kind, InvokeKind::PropertyPutRef);

    switch (dispid) {
        case DispId::HasPrinter:
            // Works as a method call and as a property read, so the caller need not know which one
            // it is.
            if (method || get) {
                Arguments(args, 0, 0);
                return p.HasPrinter();
            }
            break;
        case DispId::CurrDate:
            if (method) {
                const Arguments a(args, 1, 3);
                p.CurrDate(a[0].ToString(), a.String(1, TitleDefaults::FontName()),
                           a.Int16(2, TitleDefaults::CurrDateSize));
                return {};
            }
            break;
        case DispId::Title1:
            if (method) {
                return CallTitle(p, &IPrinter::Title1, TitleDefaults::Title1Size, args);
            }
            break;
        case DispId::Title4:
            if (method) {
                return CallTitle(p, &IPrinter::Title4, TitleDefaults::Title4Size, args);
            }
            break;
        case DispId::Title2:
            if (method) {
                return CallTitle(p, &IPrinter::Title2, TitleDefaults::Title2Size, args);
            }
            break;
        case DispId::Title3:
            if (method) {
                return CallTitle(p, &IPrinter::Title3, TitleDefaults::Title3Size, args);
            }
            break;
        case DispId::IsDefaultPrinter:
            if (method || get) {
                Arguments(args, 0, 0);
                const std::optional<bool> answer = p.IsDefaultPrinter();
                // No answer means that IsDefaultPrinter caught a failure. It goes out as Empty,
                // which a caller can tell from False.
                return answer ? Variant(*answer) : Variant();
            }
            break;
        case DispId::SourceGrid:
            // The grid may be assigned by value or by reference; both store the same pointer.
            if (put || putRef) {
                const Arguments a(args, 1, 1);
                // Empty gives a null pointer and so clears the source grid; a number or text
                // raises a type mismatch.
                p.SetSourceGrid(a[0].ToObject());
                return {};
            }
            break;
        case DispId::FixedRows:
            // Read only: an assignment falls through to 438.
            if (get) {
                Arguments(args, 0, 0);
                return p.FixedRows();
            }
            break;
        case DispId::StartRow:
            // Put is tested before get, so a kind carrying both bits counts as an assignment.
            if (put) {
                const Arguments a(args, 1, 1);
                p.SetStartRow(a[0]);
                return {};
            }
            if (get) {
                Arguments(args, 0, 0);
                return p.StartRow();
            }
            break;
        case DispId::ShowPreview:
            if (method) {
                Arguments(args, 0, 0);
                p.ShowPreview();
                return {};
            }
            break;
        case DispId::PrintReport:
            if (method) {
                const Arguments a(args, 1, 1);
                // The argument is required here; leaving it out raises 450 before anything is
                // printed.
                p.PrintReport(a[0].ToBool());
                return {};
            }
            break;
        case DispId::TitleSeprator:
            if (put) {
                const Arguments a(args, 1, 1);
                p.SetTitleSeprator(a[0].ToBool());
                return {};
            }
            if (get) {
                Arguments(args, 0, 0);
                return p.TitleSeprator();
            }
            break;
        case DispId::ErrorLogFile:
            if (put) {
                const Arguments a(args, 1, 1);
                p.SetErrorLogFile(a[0].ToString());
                return {};
            }
            if (get) {
                Arguments(args, 0, 0);
                return p.ErrorLogFile();
            }
            break;
        default:
            break;
    }
    RaiseNotSupported();
}

// Knows a single class name, compared without regard to case. The caller owns the object, and
// constructing its IPrinter resets the thread's title formats and margins.
std::unique_ptr<Dispatch> CreateObject(const QString& progId) {
    if (progId.compare(QLatin1String("KOLVEPreview.IPrinter"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<PrinterDispatch>();
    }
    throw PlatformError(429,
                        QStringLiteral("ActiveX component can't create object: %1").arg(progId));
}

}  // namespace KOLVEPreview
