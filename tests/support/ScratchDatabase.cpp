/*
 * Gives a test a database or schema under a name of its own and runs SQL in it. Each QueryServer
 * call opens its own connection, so session settings and open transactions do not carry over to
 * the next call. The constructor creates through admin_ and derives uri_ from it; Query uses uri_,
 * and the destructor drops through admin_. Without a server address name_ and uri_ stay empty, and
 * the destructor does nothing.
 */
#include "ScratchDatabase.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace kolve_test {
namespace {

struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
};

}  // namespace

std::vector<ScratchDatabase::Row> QueryServer(const std::string& uri, const std::string& sql) {
    // libpq normally returns an object even for a failed connection, and Finish releases it when
    // the throw below unwinds.
    std::unique_ptr<PGconn, Finish> c(PQconnectdb(uri.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) {
        throw std::runtime_error("cannot reach the test server: " +
                                 std::string(PQerrorMessage(c.get())));
    }
    // Drops notices such as those of DROP ... IF EXISTS, which libpq would print to stderr.
    PQsetNoticeProcessor(
        c.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, Clear> r(PQexec(c.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
    }
    std::vector<ScratchDatabase::Row> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        ScratchDatabase::Row row;
        for (int j = 0; j < PQnfields(r.get()); ++j) {
            // PQgetvalue gives an empty string for NULL, so only this test keeps the two apart.
            if (PQgetisnull(r.get(), i, j)) {
                row.emplace_back();
            } else {
                row.emplace_back(std::string(PQgetvalue(r.get(), i, j),
                                             static_cast<std::size_t>(PQgetlength(r.get(), i, j))));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ScratchDatabase::ServerUri() {
    const char* uri = std::getenv("KOLVE_PG_URI");
    return uri != nullptr ? uri : "";
}

std::string ScratchDatabase::WithDatabase(const std::string& uri, const std::string& database) {
    // postgresql://user@host/db?params: the same with another db.
    const std::size_t scheme = uri.find("://");
    const std::size_t slash = uri.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    const std::size_t query = uri.find('?', slash == std::string::npos ? 0 : slash);
    const std::string head =
        slash == std::string::npos ? uri.substr(0, query) : uri.substr(0, slash);
    const std::string tail = query == std::string::npos ? "" : uri.substr(query);
    return head + "/" + database + tail;
}

ScratchDatabase::ScratchDatabase(std::string_view prefix, Scope scope) : scope_(scope) {
    admin_ = ServerUri();
    if (admin_.empty()) {
        return;
    }
    static std::atomic<int> counter{0};
    name_ =
        std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    if (scope == Scope::Database) {
        // Two calls, because PostgreSQL runs the statements of one call in a single transaction,
        // where neither of these is allowed.
        QueryServer(admin_, "DROP DATABASE IF EXISTS " + name_);
        QueryServer(admin_, "CREATE DATABASE " + name_);
        uri_ = WithDatabase(admin_, name_);
    } else {
        QueryServer(admin_, "DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
        // %3D is an encoded =, so a libpq connection to uri_ starts with this schema as its search
        // path.
        uri_ = admin_ + (admin_.find('?') == std::string::npos ? "?" : "&") +
               "options=-csearch_path%3D" + name_;
    }
}

ScratchDatabase::~ScratchDatabase() {
    if (name_.empty()) {
        return;
    }
    try {
        // FORCE ends sessions still connected, which would otherwise make the drop fail.
        QueryServer(admin_, scope_ == Scope::Database
                                ? "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"
                                : "DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    } catch (const std::exception&) {
        // A server stopped by the test leaves the name to the next run.
    }
}

std::vector<ScratchDatabase::Row> ScratchDatabase::Query(const std::string& sql) const {
    if (uri_.empty()) {
        throw std::runtime_error("no test server: KOLVE_PG_URI is not set");
    }
    return QueryServer(uri_, sql);
}

long long ScratchDatabase::Count(const std::string& table) const {
    try {
        return std::stoll(Query("SELECT count(*) FROM \"" + table + "\"").at(0).at(0).value());
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace kolve_test
