#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Zorvat::Application::Data;

namespace datalib_test {

std::string EngineName(Engine engine) {
    switch (engine) {
        case Engine::Sqlite:
            return "Sqlite";
        case Engine::SqliteSharedTurn:
            return "SqliteSharedTurn";
        case Engine::Postgres:
            break;
    }
    return "Postgres";
}

void PrintTo(Engine engine, std::ostream* out) {
    *out << EngineName(engine);
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine != Engine::Postgres) {
        if (engine == Engine::SqliteSharedTurn) {
            turn_ = std::make_shared<WriteTurn>();
        }
        path_ = folder_.Path() + "/report.db";
        AdoConnection connection(path_);
        if (!connection.OpenOrCreate()) {
            throw std::runtime_error("cannot create " + path_ + ": " + connection.LastError());
        }
        CreateReportSchema(connection);
        return;
    }
    const char* uri = std::getenv("KOLVE_PG_URI");
    if (!uri || !*uri) {
        return;
    }
    adminUri_ = uri;
    schema_.emplace("datalib", kolve_test::ScratchDatabase::Scope::Schema);
    path_ = schema_->Uri();
    AdoConnection connection(path_);
    if (!connection.Open()) {
        throw std::runtime_error("cannot reach the test schema: " + connection.LastError());
    }
    CreateReportSchema(connection);
}

TestDatabase::~TestDatabase() = default;

std::string TestDatabase::MissingPath() const {
    if (engine_ != Engine::Postgres) {
        return folder_.Path() + "/no-such.db";
    }
    std::string uri = adminUri_;
    std::size_t slash = uri.find('/', uri.find("://") + 3);
    std::size_t end = uri.find('?', slash);
    return uri.substr(0, slash + 1) + "datalib_no_such_database" +
           (end == std::string::npos ? "" : uri.substr(end));
}

std::vector<AdoConnection::Row> TestDatabase::Rows(
    const std::string& sql, const std::vector<AdoConnection::Value>& params) const {
    AdoConnection connection(path_);
    if (!connection.Open()) {
        throw std::runtime_error("cannot reopen " + path_ + ": " + connection.LastError());
    }
    return connection.Query(sql, params);
}

long TestDatabase::Count(const std::string& table) const {
    auto rows = Rows("SELECT count(*) FROM \"" + table + "\"");
    return std::stol(*rows.at(0).at(0));
}

}  // namespace datalib_test
