// The two report tables: every column text, in the order the import fills
// them, and nothing else.
#include <string>

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {
namespace {

// Valid for SQLite and PostgreSQL alike; quoted names keep their case and
// their spaces on both.
constexpr const char* kReportSchema = R"sql(
BEGIN;
CREATE TABLE IF NOT EXISTS "tblList_Accessed_Items" (
    "SiteName" TEXT,
    "ListName" TEXT,
    "Item URL" TEXT,
    "Accessed By" TEXT,
    "Accessed Date" TEXT,
    "Accessed Time" TEXT
);
CREATE TABLE IF NOT EXISTS "tblList_Hits_Summary" (
    "SiteName" TEXT,
    "ListName" TEXT,
    "List URL" TEXT,
    "Last Accessed Date" TEXT
);
COMMIT;
)sql";

}  // namespace

void CreateReportSchema(AdoConnection& connection) {
    if (!connection.IsPostgres()) {
        connection.Execute(kReportSchema);
        return;
    }
    // Two processes making the tables at once would collide in the server's
    // catalogue ("IF NOT EXISTS" checks before it inserts); one waits.
    std::string script = kReportSchema;
    script.replace(script.find("BEGIN;"), 6,
                   "BEGIN; SELECT pg_advisory_xact_lock(7236110435318593606);");
    connection.Execute(script);
}

}  // namespace Zorvat::Application::Data
