/* C entry point of libKOLVEParser: one import of a usage-log file into a
 * report table, as DUVEzo::LogParser does it.
 *
 *   kolve_parser* p = KOLVEParser_Create();
 *   KOLVEParser_CreateReportSchema(p, "report.db");
 *   int32_t result = KOLVEParser_Parse(p, "List Visits", "usage.log", "report.db",
 *                                      "2026-12-22", "http://portal", "Tasks",
 *                                      "Lists/Tasks", 1);
 *   KOLVEParser_Release(p);
 *
 * KOLVEParser_Import instead of Parse imports each log exactly once.
 *
 * Strings are UTF-8; NULL is the empty string. No failure escapes: Parse
 * reports by its result (1 done, 0 after a failure, -1 to -4 log not opened
 * or mapped, -10 to -13 first malformed entry, -14 report table not open), and
 * each message goes to the parser's handler (by default one line on standard
 * error). */
#ifndef KOLVE_PARSER_H
#define KOLVE_PARSER_H

#include <stdint.h>

#include <DUVEzo/Export.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kolve_parser kolve_parser;

/* Shows one message; returns when it was dismissed. */
typedef void (*kolve_parser_message_handler)(void* context, const char* message);

/* NULL when memory runs out. */
KOLVE_PARSER_EXPORT kolve_parser* KOLVEParser_Create(void);
KOLVE_PARSER_EXPORT void KOLVEParser_Release(kolve_parser* parser);

/* NULL handler: each message is one line on standard error again. */
KOLVE_PARSER_EXPORT void KOLVEParser_SetMessageHandler(kolve_parser* parser,
                                                       kolve_parser_message_handler handler,
                                                       void* context);
/* The farm topology file; NULL or "" means $KOLVE_FARM_FILE, then none. */
KOLVE_PARSER_EXPORT void KOLVEParser_SetFarmFile(kolve_parser* parser, const char* path);

/* The result of one import (0 for a NULL parser). */
KOLVE_PARSER_EXPORT int32_t KOLVEParser_Parse(kolve_parser* parser, const char* reportName,
                                              const char* filePath, const char* databasePath,
                                              const char* date, const char* webURL,
                                              const char* listName, const char* rootFolderName,
                                              int32_t type);
/* The same import exactly once: each batch is recorded with its rows in the
 * table kolve_imported_logs of the database, so a log imported before goes
 * on from its last whole entry stored and only new entries are taken; a
 * finished log gives 1 and adds no row. A log is known by its first bytes,
 * wherever it lies (renamed, rotated or copied). An import that cannot be
 * recorded gives 0 and stores nothing; another importer of the same log is
 * waited for. */
KOLVE_PARSER_EXPORT int32_t KOLVEParser_Import(kolve_parser* parser, const char* reportName,
                                               const char* filePath, const char* databasePath,
                                               const char* date, const char* webURL,
                                               const char* listName, const char* rootFolderName,
                                               int32_t type);
/* Rows the last Parse added, or the last Import stored. */
KOLVE_PARSER_EXPORT uint64_t KOLVEParser_RowsAdded(const kolve_parser* parser);

/* An English sentence for a result of Parse or Import; static, never NULL. */
KOLVE_PARSER_EXPORT const char* KOLVEParser_Describe(int32_t result);

/* Creates the two report tables where they are missing (and an SQLite file
 * that does not exist): 1 done, 0 failed, with the reason as a message. */
KOLVE_PARSER_EXPORT int32_t KOLVEParser_CreateReportSchema(kolve_parser* parser,
                                                           const char* databasePath);

#ifdef __cplusplus
}
#endif

#endif
