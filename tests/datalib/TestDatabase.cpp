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
    return engine == Engine::Sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(Engine engine, std::ostream* out) {
    *out << EngineName(engine);
}

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "datalib-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
    // A private server started here runs as another user when we are root.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine == Engine::Sqlite) {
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
    static std::atomic<int> counter{0};
    schema_ = "datalib_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    AdoConnection admin(adminUri_);
    if (!admin.Open()) {
        throw std::runtime_error("cannot reach the test server: " + admin.LastError());
    }
    admin.Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    path_ = adminUri_ + (adminUri_.find('?') == std::string::npos ? "?" : "&") +
            "options=-csearch_path%3D" + schema_;
    AdoConnection connection(path_);
    if (!connection.Open()) {
        throw std::runtime_error("cannot reach the test schema: " + connection.LastError());
    }
    CreateReportSchema(connection);
}

TestDatabase::~TestDatabase() {
    if (schema_.empty()) {
        return;
    }
    try {
        AdoConnection admin(adminUri_);
        if (admin.Open()) {
            admin.Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        }
    } catch (const std::exception&) {
    }
}

std::string TestDatabase::MissingPath() const {
    if (engine_ == Engine::Sqlite) {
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
