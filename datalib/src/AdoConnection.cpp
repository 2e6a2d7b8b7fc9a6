#include <cctype>

#include "Backend.h"
#include "PostgresBackend.h"
#include "SqliteBackend.h"

namespace Zorvat::Application::Data {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool NamesServer(std::string_view path) {
    return StartsWithNoCase(path, "postgresql://") || StartsWithNoCase(path, "postgres://");
}

}  // namespace

AdoConnection::AdoConnection(std::string databasePath) : databasePath_(std::move(databasePath)) {
    if (NamesServer(databasePath_)) {
        // libpq knows its schemes only in lower case; an address's scheme
        // has no case.
        std::string uri = databasePath_;
        for (std::size_t i = 0; i < uri.size() && uri[i] != ':'; ++i) {
            uri[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(uri[i])));
        }
        backend_ = std::make_unique<PostgresBackend>(std::move(uri));
    } else {
        backend_ = std::make_unique<SqliteBackend>(databasePath_);
    }
}

AdoConnection::~AdoConnection() {
    try {
        backend_->Close();
    } catch (const std::exception&) {
        // A destructor cannot report; Close is the call that raises.
    }
}

bool AdoConnection::Open() {
    return backend_->Open(false);
}

bool AdoConnection::OpenOrCreate() {
    return backend_->Open(true);
}

bool AdoConnection::Close() {
    return backend_->Close();
}

bool AdoConnection::IsOpen() const {
    return backend_->IsOpen();
}

const std::string& AdoConnection::DatabasePath() const {
    return databasePath_;
}

bool AdoConnection::IsPostgres() const {
    return backend_->IsPostgres();
}

const std::string& AdoConnection::LastError() const {
    return backend_->LastError();
}

void AdoConnection::SetBatchSize(std::size_t rows) {
    backend_->SetBatchSize(rows);
}

std::size_t AdoConnection::BatchSize() const {
    return backend_->BatchSize();
}

void AdoConnection::Execute(std::string_view sql) {
    if (!backend_->IsOpen()) {
        throw DataError("the connection is not open");
    }
    backend_->Execute(sql);
}

void AdoConnection::Execute(std::string_view sql, const std::vector<Value>& params) {
    if (!backend_->IsOpen()) {
        throw DataError("the connection is not open");
    }
    backend_->Execute(sql, params);
}

std::vector<AdoConnection::Row> AdoConnection::Query(std::string_view sql,
                                                     const std::vector<Value>& params) {
    if (!backend_->IsOpen()) {
        throw DataError("the connection is not open");
    }
    return backend_->Query(sql, params);
}

AdoConnection::Backend* AdoConnection::backend() const {
    return backend_.get();
}

}  // namespace Zorvat::Application::Data
