// The C face of the dispatch layer. No C++ exception crosses it: every
// failure becomes an error number and the object's last description.
#include <KOLVEPreview/Dispatch.h>
#include <KOLVEPreview/HostSettings.h>
#include <KOLVEPreview/MessageBox.h>
#include <KOLVEPreview/QueueJob.h>
#include <KOLVEPreview/VSFlexGrid.h>
#include <KOLVEPreview/kolve_preview.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Contracts.h"
#include "core/LogError.h"
#include "core/PrintControlVariables.h"
#include "platform/grid/FlexGrid.h"

// Lets a C caller build grids, set up printing and drive dispatch objects through opaque handles.
// A call that works on a handle goes through Guarded and Run, which turn a thrown exception into a
// number and leave its text in the handle's lastError; the printer calls have no handle and return
// the number alone. Invoke turns its arguments into Variants with FromC, calls the object and
// turns the answer back with ToC; a string answer then belongs to the caller until
// KOLVEPreview_VariantClear. The two create calls report failure as NULL, and what they return
// goes back through the matching release call.
struct kolve_object {
    std::unique_ptr<KOLVEPreview::Dispatch> dispatch;
    std::string lastError;
};

// The grid lives inside the handle, so its address, which FromC hands on in a Variant, is good
// only until the handle is released.
struct kolve_grid {
    KOLVEPreview::VSFlexGrid grid;
    std::string lastError;
};

namespace {

using KOLVEPreview::Variant;

Variant FromC(const kolve_variant& v) {
    switch (v.type) {
        case KOLVE_VT_EMPTY:
            return {};
        case KOLVE_VT_BOOL:
            // Any nonzero value counts as true, so a 5 passed in would come back from ToC as 1.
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
        case KOLVE_VT_OBJECT: {
            // The cast is unchecked: an object argument has to be a kolve_grid handle. What goes
            // on is the address of the VSFlexGrid inside it, or a null pointer for a null handle.
            auto* grid = static_cast<kolve_grid*>(v.value.object);
            return Variant(grid != nullptr ? &grid->grid : nullptr);
        }
        default:
            throw KOLVEPreview::PlatformError(458,
                                              "Variable uses an Automation type not supported");
    }
}

void ToC(const Variant& v, kolve_variant& out) {
    // What out held is overwritten, not freed; a string from an earlier call has to go through
    // KOLVEPreview_VariantClear first.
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
            // The copy outlives utf8 and takes the terminating zero along: "é" is two bytes in
            // UTF-8, so three are allocated. KOLVEPreview_VariantClear frees it with the matching
            // delete[].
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

// Runs a call; 0 or the failure's number, with its description kept in
// lastError when there is one to keep it in.
template <class Body>
int32_t Run(std::string* lastError, Body&& body) {
    if (lastError != nullptr) {
        lastError->clear();
    }
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        const KOLVEPreview::FailureInfo info = KOLVEPreview::DescribeFailure(error);
        if (lastError != nullptr) {
            *lastError = info.description.toStdString();
        }
        return info.number;
    }
}

// The same on an object or a grid, which must be there.
template <class Holder, class Body>
int32_t Guarded(Holder* holder, Body&& body) {
    // A null holder has no lastError to fill, so the number is all the caller gets, and body,
    // which would dereference the holder, does not run.
    if (holder == nullptr) {
        return KOLVEPreview::kErrObjectNotSet;
    }
    return Run(&holder->lastError, std::forward<Body>(body));
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text != nullptr ? text : "");
}

// The description into the caller's buffer, cut where a character ends.
void CopyReason(const std::string& description, char* reason, int32_t reasonSize) {
    if (reason == nullptr || reasonSize <= 0) {
        return;
    }
    // One byte is kept back for the terminating zero. With a reasonSize of 4 and the four bytes of
    // "abé", n starts at 3; the byte there is the second half of "é", so n drops to 2 and the
    // caller gets "ab".
    size_t n = std::min(description.size(), static_cast<size_t>(reasonSize) - 1);
    // Back off continuation bytes so no character is cut in two.
    if (n < description.size()) {
        while (n > 0 && (static_cast<unsigned char>(description[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    std::memcpy(reason, description.data(), n);
    reason[n] = '\0';
}

// A C handler and its context, called for each message box.
KOLVEPreview::MessageBoxHandler HandlerOf(kolve_message_handler handler, void* context) {
    if (handler == nullptr) {
        return {};
    }
    // The lambda keeps the bare context pointer, so the context has to live as long as the handler
    // may be called. The title and text bytes end with each call; a handler that needs them later
    // has to copy them.
    return [handler, context](const KOLVEPreview::MessageBoxRequest& request) {
        const QByteArray title = request.title.toUtf8();
        const QByteArray text = request.text.toUtf8();
        return static_cast<int>(handler(context, title.constData(), text.constData()));
    };
}

}  // namespace

extern "C" {

kolve_grid* KOLVEPreview_CreateGrid(int32_t rows, int32_t cols) {
    if (rows < 0 || cols < 0) {
        return nullptr;
    }
    try {
        // Held by a unique_ptr until both sizes are set, so a throw from SetRows or SetCols frees
        // the half-made grid.
        auto grid = std::make_unique<kolve_grid>();
        grid->grid.SetRows(rows);
        grid->grid.SetCols(cols);
        return grid.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void KOLVEPreview_ReleaseGrid(kolve_grid* grid) {
    if (grid == nullptr) {
        return;
    }
    // A released grid must not stay the report's grid: the next report on
    // this thread would read freed memory.
    KOLVEPreview::PrintControlVariables& s = KOLVEPreview::Settings();
    if (s.objSourceGrid == &KOLVEPreview::GridOf(grid->grid)) {
        s.objSourceGrid = nullptr;
    }
    delete grid;
}

int32_t KOLVEPreview_GridSetText(kolve_grid* grid, int32_t row, int32_t col, const char* utf8) {
    return Guarded(grid, [&] { grid->grid.SetTextMatrix(row, col, Utf8(utf8)); });
}

int32_t KOLVEPreview_GridSetColWidth(kolve_grid* grid, int32_t col, int32_t twips) {
    return Guarded(grid, [&] { grid->grid.SetColWidth(col, twips); });
}

int32_t KOLVEPreview_GridSetRowHeight(kolve_grid* grid, int32_t row, int32_t twips) {
    return Guarded(grid, [&] { grid->grid.SetRowHeight(row, twips); });
}

int32_t KOLVEPreview_GridSetFixed(kolve_grid* grid, int32_t fixedRows, int32_t fixedCols) {
    return Guarded(grid, [&] {
        // Both checked before either is set.
        KOLVEPreview::VSFlexGrid& g = grid->grid;
        // The old count is kept for the way back: with 1 fixed row, a call for 2 rows and a column
        // count that SetFixedCols refuses sets 2, restores 1 and rethrows, so Guarded still
        // records the reason.
        const int oldRows = g.FixedRows();
        g.SetFixedRows(fixedRows);
        try {
            g.SetFixedCols(fixedCols);
        } catch (...) {
            g.SetFixedRows(oldRows);
            throw;
        }
    });
}

int32_t KOLVEPreview_GridAutoSize(kolve_grid* grid) {
    return Guarded(grid, [&] { grid->grid.AutoSizeColumns(); });
}

// The pointer leads into lastError itself, so the next guarded call on this grid, or its release,
// can invalidate it; a caller that wants to keep the text copies it.
const char* KOLVEPreview_GridLastErrorDescription(kolve_grid* grid) {
    return grid != nullptr ? grid->lastError.c_str() : "";
}

int32_t KOLVEPreview_RegisterPdfPrinter(const char* name, const char* pdfPath) {
    return Run(nullptr, [&] { KOLVEPreview::RegisterPdfPrinter(Utf8(name), Utf8(pdfPath)); });
}

int32_t KOLVEPreview_SetCurrentPrinter(const char* name) {
    return Run(nullptr, [&] { KOLVEPreview::SetCurrentPrinter(Utf8(name)); });
}

int32_t KOLVEPreview_SetPrinterPaper(int32_t paperSize, int32_t orientation) {
    return Run(nullptr, [&] { KOLVEPreview::SetPrinterPaper(paperSize, orientation); });
}

int32_t KOLVEPreview_SubmitQueueJob(const kolve_queue_job* job, int32_t* jobId, char* reason,
                                    int32_t reasonSize) {
    if (jobId != nullptr) {
        *jobId = 0;
    }
    std::string description;
    int32_t error = KOLVEPreview::kErrObjectNotSet;
    if (job == nullptr) {
        description = "Object variable not set (no job)";
    } else {
        error = Run(&description, [&] {
            const int id = KOLVEPreview::SubmitQueueJob(
                {Utf8(job->queue), Utf8(job->pdfPath), Utf8(job->title), job->copies,
                 Utf8(job->pages), job->paperSize, job->duplex});
            if (jobId != nullptr) {
                *jobId = id;
            }
        });
    }
    // Runs after a success too: description is then empty, and the caller's buffer gets an empty
    // string.
    CopyReason(description, reason, reasonSize);
    return error;
}

void KOLVEPreview_SetSilentPrint(int32_t silent) {
    KOLVEPreview::SetSilentPrint(silent != 0);
}

void KOLVEPreview_SetMessageHandler(kolve_message_handler handler, void* context) {
    try {
        KOLVEPreview::SetMessageBoxHandler(HandlerOf(handler, context));
    } catch (...) {
        // Only memory can run out here; the previous handler stays.
    }
}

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
        // The caller's dispid is written only once the lookup has succeeded; after a failure it
        // still holds what the caller put there.
        const KOLVEPreview::DISPID id =
            object->dispatch->GetIDsOfNames(QString::fromUtf8(name != nullptr ? name : ""));
        if (dispid != nullptr) {
            *dispid = id;
        }
    });
}

int32_t KOLVEPreview_Invoke(kolve_object* object, int32_t dispid, int32_t kind,
                            const kolve_variant* args, int32_t argCount, kolve_variant* result) {
    // Emptied before anything can fail, so a failed call leaves an empty result. As this happens
    // before args are read, result must not point into args.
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
    // Of the variant types, only a string owns memory here, and it has to be one that ToC made:
    // delete[] does not fit memory a C caller allocated in its own way. The reset below drops the
    // pointer, so a second clear frees nothing.
    if (variant->type == KOLVE_VT_STRING) {
        delete[] variant->value.str;
    }
    *variant = kolve_variant{};
}

}  // extern "C"
