/* A C host of libKOLVEParser: creates the report tables and imports one
 * usage log into the visits report of an SQLite database, exactly once: run
 * it again and it adds only what the log gained since.
 *
 *   parser-c LOG DB [FARM] */
#include <DUVEzo/kolve_parser.h>
#include <stdio.h>

static void ShowMessage(void* context, const char* message) {
    (void)context;
    fprintf(stderr, "import: %s\n", message);
}

int main(int argc, char** argv) {
    kolve_parser* parser;
    int32_t result;

    if (argc < 3) {
        fprintf(stderr, "usage: parser-c LOG DB [FARM]\n");
        return 2;
    }
    parser = KOLVEParser_Create();
    if (parser == NULL) {
        return 1;
    }
    KOLVEParser_SetMessageHandler(parser, ShowMessage, NULL);
    if (argc > 3) {
        KOLVEParser_SetFarmFile(parser, argv[3]);
    }
    if (KOLVEParser_CreateReportSchema(parser, argv[2]) != 1) {
        KOLVEParser_Release(parser);
        return 1;
    }
    /* Type 3: the web http://portal and the webs below it. */
    result = KOLVEParser_Import(parser, "List Visits", argv[1], argv[2], "2026-12-22",
                                "http://portal", "", "", 3);
    printf("result %d, %llu rows added\n", (int)result,
           (unsigned long long)KOLVEParser_RowsAdded(parser));
    if (result != 1) {
        fprintf(stderr, "import: %s\n", KOLVEParser_Describe(result));
    }
    KOLVEParser_Release(parser);
    return result == 1 ? 0 : 1;
}
