/*
 * Changes a process-wide SQLite setting, which SQLite refuses once it is initialized.
 */
#include "EngineTuning.h"

#include <sqlite3.h>

namespace KolveImport {

bool TuneSqlite() {
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

}  // namespace KolveImport
