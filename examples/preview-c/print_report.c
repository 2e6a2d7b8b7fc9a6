/* A C host of libKOLVEPreview: fills a grid, registers a PDF printer and
 * prints the report through IPrinter, late-bound; given a queue, it sends
 * that PDF there as lp would and says the job's request id. Needs no display.
 *
 *   preview-c OUT.pdf [QUEUE] */
#include <KOLVEPreview/kolve_preview.h>
#include <stdio.h>

enum { kRows = 4, kCols = 3 };

static const char* const kCells[kRows][kCols] = {
    {"", "List", "Visits"},
    {"1", "Tasks", "128"},
    {"2", "Shared Documents", "96"},
    {"3", "Announcements", "17"},
};

/* Every message box of the library comes here: a failure of the print is
 * one of them. 1 is the OK button. */
static int32_t ShowMessage(void* context, const char* title, const char* text) {
    int* messages = (int*)context;
    fprintf(stderr, "%s: %s\n", title, text);
    ++*messages;
    return 1;
}

/* Calls a member of the IPrinter by name with at most one argument. */
static int32_t Call(kolve_object* printer, const char* member, int32_t kind,
                    const kolve_variant* arg) {
    int32_t id = 0;
    int32_t error = KOLVEPreview_GetIDsOfNames(printer, member, &id);
    if (error == 0) {
        error = KOLVEPreview_Invoke(printer, id, kind, arg, arg != NULL ? 1 : 0, NULL);
    }
    if (error != 0) {
        fprintf(stderr, "%s: error %d: %s\n", member, (int)error,
                KOLVEPreview_LastErrorDescription(printer));
    }
    return error;
}

/* The finished PDF as one job on a print queue, two copies of its first page. */
static int SendToQueue(const char* queue, const char* pdf) {
    kolve_queue_job job = {0};
    int32_t id = 0;
    char reason[256];
    int32_t error;
    job.queue = queue;
    job.pdfPath = pdf;
    job.title = "Visits by list";
    job.copies = 2;
    job.pages = "1";
    error = KOLVEPreview_SubmitQueueJob(&job, &id, reason, (int32_t)sizeof reason);
    if (error != 0) {
        fprintf(stderr, "%s did not take the job: error %d: %s\n", queue, (int)error, reason);
        return 1;
    }
    printf("request id is %s-%d (1 file(s))\n", queue, (int)id);
    return 0;
}

int main(int argc, char** argv) {
    const char* pdf = argc > 1 ? argv[1] : "report.pdf";
    int messages = 0;
    int failed = 0;
    int r, c;
    kolve_grid* grid;
    kolve_object* printer;
    kolve_variant arg;

    KOLVEPreview_SetMessageHandler(ShowMessage, &messages);

    grid = KOLVEPreview_CreateGrid(kRows, kCols);
    if (grid == NULL) {
        fprintf(stderr, "no grid\n");
        return 1;
    }
    for (r = 0; r < kRows; ++r) {
        for (c = 0; c < kCols; ++c) {
            failed |= KOLVEPreview_GridSetText(grid, r, c, kCells[r][c]) != 0;
        }
    }
    failed |= KOLVEPreview_GridAutoSize(grid) != 0;

    if (KOLVEPreview_RegisterPdfPrinter("PDF", pdf) != 0 ||
        KOLVEPreview_SetCurrentPrinter("PDF") != 0) {
        fprintf(stderr, "cannot print to %s\n", pdf);
        KOLVEPreview_ReleaseGrid(grid);
        return 1;
    }

    printer = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
    if (printer == NULL) {
        fprintf(stderr, "no KOLVEPreview.IPrinter\n");
        KOLVEPreview_ReleaseGrid(grid);
        return 1;
    }
    arg.type = KOLVE_VT_STRING;
    arg.value.str = "Visits by list";
    failed |= Call(printer, "Title1", KOLVE_INVOKE_METHOD, &arg) != 0;
    arg.type = KOLVE_VT_OBJECT;
    arg.value.object = grid;
    failed |= Call(printer, "SourceGrid", KOLVE_INVOKE_PROPERTYPUTREF, &arg) != 0;
    arg.type = KOLVE_VT_BOOL;
    arg.value.boolean = 0; /* no printer dialog */
    failed |= Call(printer, "PrintReport", KOLVE_INVOKE_METHOD, &arg) != 0;

    KOLVEPreview_Release(printer);
    KOLVEPreview_ReleaseGrid(grid);
    if (failed || messages > 0) {
        return 1;
    }
    printf("printed %s\n", pdf);
    if (argc > 2) {
        return SendToQueue(argv[2], pdf);
    }
    return 0;
}
