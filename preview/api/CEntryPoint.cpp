// The C face of the dispatch layer. No C++ exception crosses it: every
// failure becomes an error number and the object's last description.
#include <KOLVEPreview/Dispatch.h>
#include <KOLVEPreview/kolve_preview.h>

#include <cstring>
#include <string>

#include "core/Contracts.h"
#include "core/LogError.h"

struct kolve_object {
    std::unique_ptr<KOLVEPreview::Dispatch> dispatch;
    std::string lastError;
};

namespace {

using KOLVEPreview::Variant;

Variant FromC(const kolve_variant& v) {
    switch (v.type) {
        case KOLVE_VT_EMPTY:
            return {};
        case KOLVE_VT_BOOL:
            return Variant(v.value.boolean != 0);
        case KOLVE_VT_INT16:
            return Variant(static_cast<qint16>(v.value.int16));
        case KOLVE_VT_INT32:
            return Variant(static_cast<qint32>(v.value.int32));
        case KOLVE_VT_FLOAT:
            return Variant(v.value.single);
        case KOLVE_VT_DOUBLE:
            return Variant(v.value.dbl);
        case KOLVE_VT_STRING:
            return Variant(QString::fromUtf8(v.value.str != nullptr ? v.value.str : ""));
        case KOLVE_VT_OBJECT:
            return Variant(static_cast<KOLVEPreview::GridControl*>(v.value.object));
        default:
            throw KOLVEPreview::PlatformError(458,
                                              "Variable uses an Automation type not supported");
    }
}

void ToC(const Variant& v, kolve_variant& out) {
    out = kolve_variant{};
    switch (v.type()) {
        case Variant::Type::Empty:
            out.type = KOLVE_VT_EMPTY;
            break;
        case Variant::Type::Bool:
            out.type = KOLVE_VT_BOOL;
            out.value.boolean = v.ToBool() ? 1 : 0;
            break;
        case Variant::Type::Int16:
            out.type = KOLVE_VT_INT16;
            out.value.int16 = v.ToInt16();
            break;
        case Variant::Type::Int32:
            out.type = KOLVE_VT_INT32;
            out.value.int32 = v.ToInt32();
            break;
        case Variant::Type::Float:
            out.type = KOLVE_VT_FLOAT;
            out.value.single = v.ToFloat();
            break;
        case Variant::Type::Double:
            out.type = KOLVE_VT_DOUBLE;
            out.value.dbl = v.ToDouble();
            break;
        case Variant::Type::String: {
            const QByteArray utf8 = v.ToString().toUtf8();
            char* copy = new char[static_cast<size_t>(utf8.size()) + 1];
            std::memcpy(copy, utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
            out.type = KOLVE_VT_STRING;
            out.value.str = copy;
            break;
        }
        case Variant::Type::Object:
            out.type = KOLVE_VT_OBJECT;
            out.value.object = v.ToObject();
            break;
    }
}

// Runs a call; 0 or the failure's number, with its description kept.
template <class Body>
int32_t Guarded(kolve_object* object, Body&& body) {
    if (object == nullptr) {
        return KOLVEPreview::kErrObjectNotSet;
    }
    object->lastError.clear();
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        const KOLVEPreview::FailureInfo info = KOLVEPreview::DescribeFailure(error);
        object->lastError = info.description.toStdString();
        return info.number;
    }
}

}  // namespace

extern "C" {

kolve_object* KOLVEPreview_CreateObject(const char* progId) {
    if (progId == nullptr) {
        return nullptr;
    }
    try {
        auto object = std::make_unique<kolve_object>();
        object->dispatch = KOLVEPreview::CreateObject(QString::fromUtf8(progId));
        return object.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void KOLVEPreview_Release(kolve_object* object) {
    delete object;
}

int32_t KOLVEPreview_GetIDsOfNames(kolve_object* object, const char* name, int32_t* dispid) {
    return Guarded(object, [&] {
        const KOLVEPreview::DISPID id =
            object->dispatch->GetIDsOfNames(QString::fromUtf8(name != nullptr ? name : ""));
        if (dispid != nullptr) {
            *dispid = id;
        }
    });
}

int32_t KOLVEPreview_Invoke(kolve_object* object, int32_t dispid, int32_t kind,
                            const kolve_variant* args, int32_t argCount, kolve_variant* result) {
    if (result != nullptr) {
        *result = kolve_variant{};
    }
    return Guarded(object, [&] {
        std::vector<Variant> arguments;
        for (int32_t i = 0; i < argCount && args != nullptr; ++i) {
            arguments.push_back(FromC(args[i]));
        }
        const Variant answer = object->dispatch->Invoke(
            dispid, static_cast<KOLVEPreview::InvokeKind>(kind), arguments);
        if (result != nullptr) {
            ToC(answer, *result);
        }
    });
}

const char* KOLVEPreview_LastErrorDescription(kolve_object* object) {
    return object != nullptr ? object->lastError.c_str() : "";
}

void KOLVEPreview_VariantClear(kolve_variant* variant) {
    if (variant == nullptr) {
        return;
    }
    if (variant->type == KOLVE_VT_STRING) {
        delete[] variant->value.str;
    }
    *variant = kolve_variant{};
}

}  // extern "C"
