#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <DUVEzo/LogParser.h>
#include <Zorvat/Application/Data.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "LogFixture.h"

namespace Data = Zorvat::Application::Data;
using logtest::Entry;

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// A fresh report database for one test: an SQLite file in the test's
// folder, or a database of its own on the PostgreSQL test server.
class ReportDatabase {
public:
    ReportDatabase(bool postgres, const logtest::TempDir& dir) : postgres_(postgres) {
        if (!postgres) {
            path_ = dir.File("report.db");
            return;
        }
        static std::atomic<int> counter{0};
        name_ = "logparser_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const std::string admin = std::getenv("KOLVE_PG_URI");
        Admin().Execute("CREATE DATABASE " + name_);
        // postgresql://user@host/db?params: swap the database name.
        std::size_t slash = admin.find('/', admin.find("://") + 3);
        std::size_t end = admin.find('?', slash);
        path_ = admin.substr(0, slash + 1) + name_ +
                (end == std::string::npos ? "" : admin.substr(end));
    }
    ~ReportDatabase() {
        if (postgres_) {
            try {
                Admin().Execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    const std::string& Path() const { return path_; }
    void CreateSchema() const {
        Data::AdoConnection c(path_);
        ASSERT_TRUE(c.OpenOrCreate()) << c.LastError();
        Data::CreateReportSchema(c);
        c.Close();
    }
    Rows Read(const std::string& table) const {
        Data::AdoConnection c(path_);
        EXPECT_TRUE(c.Open()) << c.LastError();
        Rows rows;
        for (const Data::AdoConnection::Row& r : c.Query("SELECT * FROM \"" + table + "\"")) {
            Row row;
            for (const auto& v : r) {
                row.push_back(v ? *v : "<null>");
            }
            rows.push_back(std::move(row));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private:
    static Data::AdoConnection Admin();
    bool postgres_;
    std::string name_;
    std::string path_;
};

struct AdminConnection : Data::AdoConnection {
    using Data::AdoConnection::AdoConnection;
};

Data::AdoConnection ReportDatabase::Admin() = delete;

}  // namespace
