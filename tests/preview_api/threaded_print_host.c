/* A C host that prints from many threads at once, each with its own grid and
 * PDF printer, through the public C API:
 *
 *   threaded_print_host THREADS ROWS OUT-DIR [--warm] [--silent]
 *
 * Thread i writes OUT-DIR/report-i.pdf. --warm prints one report on the main
 * thread first (OUT-DIR/warm.pdf), so the threads find the library started;
 * --silent asks for prints without a status window. Exit 0 when every print
 * went through with no message. */
#include <KOLVEPreview/kolve_preview.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* kMaxThreads sizes the arrays in main, which refuses a larger count, so a thread index stays
   within them. */
enum { kCols = 6, kMaxThreads = 64 };

/* Main sets these three before it starts a thread and leaves them alone afterwards, so the threads
   can read them without a lock. */
static int gRows;
static const char* gFolder;
static int gSilent;

/* The outcome of one report. Main reads a thread's failed and messages only after joining it. */
typedef struct Job {
    int index;
    int failed;
    int messages;
} Job;

/* The context is the Job that Print registered. Counting matters because a print can fail with a
   box alone while its call still returns 0. */
static int32_t CountMessage(void* context, const char* title, const char* text) {
    Job* job = (Job*)context;
    fprintf(stderr, "thread %d: %s: %s\n", job->index, title, text);
    ++job->messages;
    return 1;
}

/* Looks the member up by name and invokes it with exactly one argument; a failed lookup skips the
   invoke. The result is 0 or 1, so callers can OR it into failed. */
static int Call(kolve_object* printer, const char* member, int32_t kind, const kolve_variant* arg) {
    int32_t id = 0;
    int32_t error = KOLVEPreview_GetIDsOfNames(printer, member, &id);
    if (error == 0) {
        error = KOLVEPreview_Invoke(printer, id, kind, arg, 1, NULL);
    }
    if (error != 0) {
        fprintf(stderr, "%s: error %d: %s\n", member, (int)error,
                KOLVEPreview_LastErrorDescription(printer));
    }
    return error != 0;
}

/* One report: a heading row and gRows rows of six columns. */
static void Print(Job* job, const char* pdf) {
    char text[64];
    int r, c;
    kolve_grid* grid;
    kolve_object* printer;
    kolve_variant arg;

    /* Installed before the grid and printer exist, so that messages from the steps below count
       against this job. */
    KOLVEPreview_SetMessageHandler(CountMessage, job);
    KOLVEPreview_SetSilentPrint(gSilent);
    /* Row 0 is the heading: with gRows 120 the grid has 121 rows and the data fills rows 1 to 120. */
    grid = KOLVEPreview_CreateGrid(gRows + 1, kCols);
    if (grid == NULL) {
        job->failed = 1;
        return;
    }
    for (c = 0; c < kCols; ++c) {
        snprintf(text, sizeof text, "Column %d", c);
        /* The OR keeps an earlier failure when later cells succeed. */
        job->failed |= KOLVEPreview_GridSetText(grid, 0, c, text) != 0;
    }
    for (r = 1; r <= gRows; ++r) {
        for (c = 0; c < kCols; ++c) {
            snprintf(text, sizeof text, "row %d cell %d of thread %d", r, c, job->index);
            job->failed |= KOLVEPreview_GridSetText(grid, r, c, text) != 0;
        }
    }
    job->failed |= KOLVEPreview_GridAutoSize(grid) != 0;
    /* The printer is made current only once it is registered. From here on, each early return must
       release the grid. */
    if (KOLVEPreview_RegisterPdfPrinter("PDF", pdf) != 0 ||
        KOLVEPreview_SetCurrentPrinter("PDF") != 0) {
        fprintf(stderr, "cannot print to %s\n", pdf);
        job->failed = 1;
        KOLVEPreview_ReleaseGrid(grid);
        return;
    }
    printer = KOLVEPreview_CreateObject("KOLVEPreview.IPrinter");
    if (printer == NULL) {
        job->failed = 1;
        KOLVEPreview_ReleaseGrid(grid);
        return;
    }
    arg.type = KOLVE_VT_STRING;
    arg.value.str = "Visits by list";
    job->failed |= Call(printer, "Title1", KOLVE_INVOKE_METHOD, &arg);
    /* The variant is reused, so its type must change together with the union member that is
       filled. */
    arg.type = KOLVE_VT_OBJECT;
    arg.value.object = grid;
    job->failed |= Call(printer, "SourceGrid", KOLVE_INVOKE_PROPERTYPUTREF, &arg);
    /* False asks for no printer dialog, so the thread does not wait for a user. */
    arg.type = KOLVE_VT_BOOL;
    arg.value.boolean = 0;
    job->failed |= Call(printer, "PrintReport", KOLVE_INVOKE_METHOD, &arg);
    /* The printer was given the grid as its source, so it is released first. */
    KOLVEPreview_Release(printer);
    KOLVEPreview_ReleaseGrid(grid);
}

static void* RunJob(void* argument) {
    Job* job = (Job*)argument;
    char pdf[4096];
    snprintf(pdf, sizeof pdf, "%s/report-%d.pdf", gFolder, job->index);
    Print(job, pdf);
    return NULL;
}

int main(int argc, char** argv) {
    pthread_t threads[kMaxThreads];
    Job jobs[kMaxThreads];
    int count, i, a, warm = 0, failed = 0;

    if (argc < 4) {
        fprintf(stderr, "usage: threaded_print_host THREADS ROWS OUT-DIR [--warm] [--silent]\n");
        return 2;
    }
    count = atoi(argv[1]);
    gRows = atoi(argv[2]);
    gFolder = argv[3];
    for (a = 4; a < argc; ++a) {
        warm |= strcmp(argv[a], "--warm") == 0;
        gSilent |= strcmp(argv[a], "--silent") == 0;
    }
    /* atoi gives 0 for text that is not a number, so such arguments are refused here too. Exit
       code 2 means bad usage, 1 a failed run. */
    if (count < 1 || count > kMaxThreads || gRows < 1) {
        fprintf(stderr, "threads 1 to %d, rows at least 1\n", kMaxThreads);
        return 2;
    }
    /* This print ends before the first thread starts. Index -1 tells its messages from those of
       thread 0, and a failure here still lets the threads run. */
    if (warm) {
        Job first = {-1, 0, 0};
        char pdf[4096];
        snprintf(pdf, sizeof pdf, "%s/warm.pdf", gFolder);
        Print(&first, pdf);
        failed |= first.failed || first.messages > 0;
    }
    for (i = 0; i < count; ++i) {
        /* The job is filled in before its thread starts, because the thread reads it at once. */
        jobs[i].index = i;
        jobs[i].failed = 0;
        jobs[i].messages = 0;
        if (pthread_create(&threads[i], NULL, RunJob, &jobs[i]) != 0) {
            fprintf(stderr, "cannot start thread %d\n", i);
            return 1;
        }
    }
    /* The loop joins every thread even after a failure. A message counts as a failure even when no
       call returned an error. */
    for (i = 0; i < count; ++i) {
        pthread_join(threads[i], NULL);
        failed |= jobs[i].failed || jobs[i].messages > 0;
    }
    if (failed) {
        return 1;
    }
    printf("printed %d reports\n", count);
    return 0;
}
