// The two report tables: every column text, in the order the import fills
// them, and nothing else.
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
    connection.Execute(kReportSchema);
}

}  // namespace Zorvat::Application::Data
