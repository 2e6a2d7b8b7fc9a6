// A report database of its own for one test: an SQLite file in a fresh
// folder, or a fresh schema on the test server (KOLVE_PG_URI).
#pragma once

#include <Zorvat/Application/Data.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "TempFolder.h"

namespace datalib_test {

// SqliteSharedTurn: an SQLite file whose connections write in turn, as a
// parallel import's do (record sets then stage their rows in memory).
enum class Engine { Sqlite, SqliteSharedTurn, Postgres };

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
    // The turn that the test's connections share; null when none.
    const std::shared_ptr<Zorvat::Application::Data::WriteTurn>& Turn() const { return turn_; }

  private:
    Engine engine_;
    std::string path_;
    std::string adminUri_;
    TempFolder folder_{"datalib"};
    std::optional<kolve_test::ScratchDatabase> schema_;  // PostgreSQL
    std::shared_ptr<Zorvat::Application::Data::WriteTurn> turn_;
};

// A connection to a test's database, sharing its turn if it has one.
class TestConnection : public Zorvat::Application::Data::AdoConnection {
  public:
    explicit TestConnection(const TestDatabase& db) : AdoConnection(db.Path()) {
        if (db.Turn()) {
            ShareWriteTurn(db.Turn());
        }
    }
};

}  // namespace datalib_test
