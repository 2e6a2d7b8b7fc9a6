/* C entry point of libKOLVEPreview: make and fill a grid, choose a printer,
 * take the message boxes, and make an IPrinter by its programmatic
 * identifier and call it late-bound.
 *
 *   kolve_grid* g = KOLVEPreview_CreateGrid(3, 2);
 *   KOLVEPreview_GridSetText(g, 0, 1, "Visits");
 *   KOLVEPreview_RegisterPdfPrinter("PDF", "/tmp/report.pdf");
 *   KOLVEPreview_SetCurrentPrinter("PDF");
 *
 *   kolve_object* p = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
 *   int32_t id;
 *   KOLVEPreview_GetIDsOfNames(p, "SourceGrid", &id);
 *   kolve_variant arg = {KOLVE_VT_OBJECT}; arg.value.object = g;
 *   KOLVEPreview_Invoke(p, id, KOLVE_INVOKE_PROPERTYPUTREF, &arg, 1, NULL);
 *   KOLVEPreview_GetIDsOfNames(p, "PrintReport", &id);
 *   kolve_variant no = {KOLVE_VT_BOOL};
 *   KOLVEPreview_Invoke(p, id, KOLVE_INVOKE_METHOD, &no, 1, NULL);
 *   KOLVEPreview_Release(p);
 *   KOLVEPreview_ReleaseGrid(g);
 *
 * Every call that can fail returns 0 or the error number; an object and a
 * grid keep the description of their last failure. Strings are UTF-8;
 * strings in results are the library's until KOLVEPreview_VariantClear.
 * Arguments come in the member's own order; optional ones may be left off or
 * passed empty. An object argument is a kolve_grid (for SourceGrid), which
 * the host keeps until the report no longer needs it. The printers, the
 * message handler and the print settings belong to the calling thread: a
 * host sets them up on the thread that prints. */
#ifndef KOLVE_PREVIEW_H
#define KOLVE_PREVIEW_H

#include <stdint.h>

#include <KOLVEPreview/Export.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kolve_object kolve_object;
typedef struct kolve_grid kolve_grid;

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
        void* object; /* a kolve_grid */
    } value;
} kolve_variant;

/* A grid of rows and columns (row 0 and column 0 are headings), font Arial
 * 8; NULL for a negative count or when memory runs out. */
KOLVE_PREVIEW_EXPORT kolve_grid* KOLVEPreview_CreateGrid(int32_t rows, int32_t cols);
/* A grid released while it is the report's grid of this thread is unset there. */
KOLVE_PREVIEW_EXPORT void KOLVEPreview_ReleaseGrid(kolve_grid* grid);
/* A row or column outside the grid gives 9; a negative size (but -1, which
 * gives back the default) or fixed count beyond the grid 380; a NULL grid 91.
 * A NULL text is the empty text. Sizes are twips (1440 an inch). */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_GridSetText(kolve_grid* grid, int32_t row, int32_t col,
                                                      const char* utf8);
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_GridSetColWidth(kolve_grid* grid, int32_t col,
                                                          int32_t twips);
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_GridSetRowHeight(kolve_grid* grid, int32_t row,
                                                           int32_t twips);
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_GridSetFixed(kolve_grid* grid, int32_t fixedRows,
                                                       int32_t fixedCols);
/* Every column as wide as its widest text. */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_GridAutoSize(kolve_grid* grid);
/* Description of the grid's last failure, "" when none; valid until the next call. */
KOLVE_PREVIEW_EXPORT const char* KOLVEPreview_GridLastErrorDescription(kolve_grid* grid);

/* A printer that writes a PDF file; registering a name again changes its
 * file. An empty or NULL name gives 380. */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_RegisterPdfPrinter(const char* name, const char* pdfPath);
/* 482 when there is no printer of that name. */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_SetCurrentPrinter(const char* name);
/* Paper size (1 Letter, 9 A4, ...) and orientation (1 portrait, 2 landscape)
 * of the current printer. */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_SetPrinterPaper(int32_t paperSize, int32_t orientation);

/* A finished print job for a system print queue, as lp sends one: the PDF a
 * PDF printer wrote, all of it or some of its pages. Zero it first: a 0 or
 * NULL copies, pages, paperSize or duplex is left to the queue. */
typedef struct kolve_queue_job {
    const char* queue;   /* the queue's name */
    const char* pdfPath; /* the document, a PDF file */
    /* The job's name in the queue; NULL: the thread's document name,
     * "KOLVE Preview" unless C++'s SetDocumentName gave another. */
    const char* title;
    int32_t copies;
    const char* pages; /* the pages to print, as lp -P takes them: "1-3,7" */
    int32_t paperSize; /* 1 Letter, 9 A4, ... */
    int32_t duplex;    /* 1 one-sided, 2 two-sided on the long edge, 3 on the short edge */
} kolve_queue_job;

/* Submits the job from any thread; *jobId gets the id the spooler gave it
 * (lp's request id is QUEUE-ID), 0 when it failed. 482 when the queue refuses
 * the job or does not exist, the spooler cannot be reached or the document
 * cannot be read; 380 for an empty queue name or a setting out of range; 91
 * for a NULL job. A failure leaves nothing in the queue. reason (or NULL)
 * receives the failure's description ("" on success), the spooler's own
 * words where it gave them, cut to fit reasonSize bytes with its NUL at a
 * character's end. jobId may be NULL. */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_SubmitQueueJob(const kolve_queue_job* job, int32_t* jobId,
                                                         char* reason, int32_t reasonSize);

/* Nonzero: the calling thread's prints show no status window and start at
 * once (a script's PDF, a server's job); 0, the default, shows it. */
KOLVE_PREVIEW_EXPORT void KOLVEPreview_SetSilentPrint(int32_t silent);

/* Every message box of the calling thread goes to the handler instead of a
 * window: it gets the title and the text (lines end in CR LF) and returns
 * the button, 1 for OK. NULL gives back the library's own box, which on a
 * machine without a display writes the text to standard error and answers
 * OK at once. */
typedef int32_t (*kolve_message_handler)(void* context, const char* title, const char* text);
KOLVE_PREVIEW_EXPORT void KOLVEPreview_SetMessageHandler(kolve_message_handler handler,
                                                         void* context);

/* NULL when there is no such class. */
KOLVE_PREVIEW_EXPORT kolve_object* KOLVEPreview_CreateObject(const char* progId);
KOLVE_PREVIEW_EXPORT void KOLVEPreview_Release(kolve_object* object);

KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_GetIDsOfNames(kolve_object* object, const char* name,
                                                        int32_t* dispid);
/* result may be NULL; otherwise it receives the member's result (EMPTY for none). */
KOLVE_PREVIEW_EXPORT int32_t KOLVEPreview_Invoke(kolve_object* object, int32_t dispid, int32_t kind,
                                                 const kolve_variant* args, int32_t argCount,
                                                 kolve_variant* result);
/* Description of the object's last failure, "" when none; valid until the next call. */
KOLVE_PREVIEW_EXPORT const char* KOLVEPreview_LastErrorDescription(kolve_object* object);
/* Frees a string held by a result and makes it EMPTY. */
KOLVE_PREVIEW_EXPORT void KOLVEPreview_VariantClear(kolve_variant* variant);

#ifdef __cplusplus
}
#endif

#endif
