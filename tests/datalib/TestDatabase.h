// A report database of its own for one test: an SQLite file in a fresh
// folder, or a fresh schema on the test server (KOLVE_PG_URI).
#pragma once

#include <Zorvat/Application/Data.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "TempFolder.h"

namespace datalib_test {

enum class Engine { Sqlite, Postgres };

std::string EngineName(Engine engine);
// So that test names read "GetParam() = Sqlite".
void PrintTo(Engine engine, std::ostream* out);

// A folder of its own under the system's temporary folder, removed at the end.
using TempFolder = kolve_test::TempFolder;

class TestDatabase {
  public:
    // Skips the test (returns with Available() false) when the engine is
    // PostgreSQL and no server is configured.
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool Available() const { return !path_.empty(); }
    Engine GetEngine() const { return engine_; }
    // The databasePath to hand to AdoConnection; the report tables exist.
    const std::string& Path() const { return path_; }
    // Where a database could be but is not.
    std::string MissingPath() const;

    std::vector<Zorvat::Application::Data::AdoConnection::Row> Rows(
        const std::string& sql,
        const std::vector<Zorvat::Application::Data::AdoConnection::Value>& params = {}) const;
    long Count(const std::string& table) const;

  private:
    Engine engine_;
    std::string path_;
    std::string adminUri_;
    TempFolder folder_{"datalib"};
    std::optional<kolve_test::ScratchDatabase> schema_;  // PostgreSQL
};

}  // namespace datalib_test
