/* C entry point of libKOLVEPreview: make an IPrinter by its programmatic
 * identifier and call it late-bound.
 *
 *   kolve_object* p = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
 *   int32_t id;
 *   KOLVEPreview_GetIDsOfNames(p, "Title1", &id);
 *   kolve_variant arg = {KOLVE_VT_STRING}; arg.value.str = "Monthly visits";
 *   KOLVEPreview_Invoke(p, id, KOLVE_INVOKE_METHOD, &arg, 1, NULL);
 *   KOLVEPreview_Release(p);
 *
 * Every call that can fail returns 0 or the error number; the object keeps the
 * description of its last failure. Strings are UTF-8; strings in results are
 * the library's until KOLVEPreview_VariantClear. Arguments come in the
 * member's own order; optional ones may be left off or passed empty. An
 * object argument is a pointer to a KOLVEPreview::GridControl (for
 * SourceGrid). Everything runs on the thread that made the object. */
#ifndef KOLVE_PREVIEW_H
#define KOLVE_PREVIEW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kolve_object kolve_object;

enum kolve_vartype {
    KOLVE_VT_EMPTY = 0,
    KOLVE_VT_BOOL = 1,
    KOLVE_VT_INT16 = 2,
    KOLVE_VT_INT32 = 3,
    KOLVE_VT_FLOAT = 4,
    KOLVE_VT_DOUBLE = 5,
    KOLVE_VT_STRING = 6,
    KOLVE_VT_OBJECT = 7
};

enum kolve_invoke_kind {
    KOLVE_INVOKE_METHOD = 1,
    KOLVE_INVOKE_PROPERTYGET = 2,
    KOLVE_INVOKE_PROPERTYPUT = 4,
    KOLVE_INVOKE_PROPERTYPUTREF = 8 /* an object by reference: SourceGrid */
};

typedef struct kolve_variant {
    int32_t type; /* enum kolve_vartype */
    union {
        int32_t boolean; /* 0 False, anything else True */
        int16_t int16;
        int32_t int32;
        float single;
        double dbl;
        const char* str;
        void* object;
    } value;
} kolve_variant;

/* NULL when there is no such class. */
kolve_object* KOLVEPreview_CreateObject(const char* progId);
void KOLVEPreview_Release(kolve_object* object);

int32_t KOLVEPreview_GetIDsOfNames(kolve_object* object, const char* name, int32_t* dispid);
/* result may be NULL; otherwise it receives the member's result (EMPTY for none). */
int32_t KOLVEPreview_Invoke(kolve_object* object, int32_t dispid, int32_t kind,
                            const kolve_variant* args, int32_t argCount, kolve_variant* result);
/* Description of the object's last failure, "" when none; valid until the next call. */
const char* KOLVEPreview_LastErrorDescription(kolve_object* object);
/* Frees a string held by a result and makes it EMPTY. */
void KOLVEPreview_VariantClear(kolve_variant* variant);

#ifdef __cplusplus
}
#endif

#endif
