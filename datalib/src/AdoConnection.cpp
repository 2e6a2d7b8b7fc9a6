/*
 * Forwards each call on a connection to one of two engines, PostgreSQL or SQLite, picked once from
 * the database path. The constructor fills backend_ on both branches, so the other methods use it
 * without a null check. Statements, queries and the taking of named locks need an open connection
 * and raise DataError otherwise, while settings, hooks and the write turn are passed on whether it
 * is open or not.
 */
#include "Backend.h"
#include "PostgresBackend.h"
#include "SqliteBackend.h"

namespace Zorvat::Application::Data {

AdoConnection::AdoConnection(std::string databasePath) : databasePath_(std::move(databasePath)) {
    // "host=/run/pg dbname=reports" gets the server backend, "report.db" the SQLite one. An
    // address libpq cannot read still counts as a server: its problem text goes along to the
    // backend instead of being raised here.
    if (std::optional<ServerAddress> address = ParseServerAddress(databasePath_)) {
        backend_ = std::make_unique<PostgresBackend>(std::move(address->connect),
                                                     std::move(address->problem));
    } else {
        backend_ = std::make_unique<SqliteBackend>(databasePath_);
    }
}

// An exception leaving a destructor would end the process, so a failed last commit is dropped
// here. Call Close first to learn of it.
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

void AdoConnection::SetBusyTimeout(std::chrono::milliseconds timeout) {
    backend_->SetBusyTimeout(timeout);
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

void AdoConnection::Execute(const Statement& statement) {
    // With mustChange, RETURNING 1 yields one row for each row changed: an UPDATE that matches
    // three gives three, one that matches none gives an empty result and raises. The clause is
    // appended to the text, so sql must not end in a semicolon.
    if (!statement.mustChange) {
        Execute(statement.sql, statement.params);
        return;
    }
    // Both engines tell the changed rows this way, in the statement itself.
    if (Query(statement.sql + " RETURNING 1", statement.params).empty()) {
        throw DataError(kChangedNoRow);
    }
}

std::vector<AdoConnection::Row> AdoConnection::Query(std::string_view sql,
                                                     const std::vector<Value>& params) {
    if (!backend_->IsOpen()) {
        throw DataError("the connection is not open");
    }
    return backend_->Query(sql, params);
}

void AdoConnection::SetCommitHook(CommitHook hook) {
    backend_->SetCommitHook(std::move(hook));
}

void AdoConnection::SetCommittedHook(CommittedHook hook) {
    backend_->SetCommittedHook(std::move(hook));
}

void AdoConnection::ShareWriteTurn(std::shared_ptr<WriteTurn> turn) {
    backend_->ShareWriteTurn(std::move(turn));
}

bool AdoConnection::TryLock(std::string_view name) {
    if (!backend_->IsOpen()) {
        throw DataError("the connection is not open");
    }
    return backend_->LockName(name, false);
}

void AdoConnection::Lock(std::string_view name) {
    if (!backend_->IsOpen()) {
        throw DataError("the connection is not open");
    }
    // True asks the backend to wait, where TryLock passes false and reports the outcome.
    backend_->LockName(name, true);
}

void AdoConnection::Unlock(std::string_view name) {
    // Closing already gives up the connection's locks, so a late Unlock does nothing rather than
    // raise.
    if (backend_->IsOpen()) {
        backend_->UnlockName(name);
    }
}

std::uint64_t LockKey(std::string_view name) {
    // FNV-1a: fixed, so two processes agree on the key.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Bytes are taken unsigned: a signed char above 0x7f would sign-extend and alter the key's
    // high bits on some platforms. The product wraps modulo 2^64, and an empty name gives the
    // starting value.
    for (unsigned char c : name) {
        h = (h ^ c) * 0x100000001b3ull;
    }
    return h;
}

AdoConnection::Backend* AdoConnection::backend() const {
    return backend_.get();
}

}  // namespace Zorvat::Application::Data
