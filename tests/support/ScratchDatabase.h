// A PostgreSQL database (or schema) of its own on the test server named by
// KOLVE_PG_URI, dropped when its owner goes. Talks to the server through
// libpq alone, so it checks the data library from outside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolve_test {

class ScratchDatabase {
  public:
    // A whole database, or a schema of the server's database that the
    // address puts first on the search path (cheaper to make).
    enum class Scope { Database, Schema };

    // Not Available() when KOLVE_PG_URI is not set; a server that cannot be
    // reached raises std::runtime_error.
    explicit ScratchDatabase(std::string_view prefix, Scope scope = Scope::Database);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // KOLVE_PG_URI, or empty.
    static std::string ServerUri();
    // The address of the server with another database in it.
    static std::string WithDatabase(const std::string& uri, const std::string& database);

    bool Available() const { return !uri_.empty(); }
    const std::string& Uri() const { return uri_; }
    const std::string& Name() const { return name_; }

    using Row = std::vector<std::optional<std::string>>;
    // Runs sql in the scratch database; raises on failure.
    std::vector<Row> Query(const std::string& sql) const;
    void Execute(const std::string& sql) const { Query(sql); }
    // Rows of a table, -1 when it cannot be read.
    long long Count(const std::string& table) const;

  private:
    std::string admin_;
    std::string name_;
    std::string uri_;
    Scope scope_;
};

// Runs sql on the server (its own database) through libpq; raises on failure.
std::vector<ScratchDatabase::Row> QueryServer(const std::string& uri, const std::string& sql);

}  // namespace kolve_test
