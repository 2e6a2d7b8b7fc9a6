// The report database on a PostgreSQL server, reached by libpq.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Backend.h"

namespace Zorvat::Application::Data {

class PostgresCopyWriter;

// What the server or libpq said about a failed step.
struct ServerFailure {
    std::string message;
    std::string sqlstate;
    long copyLine = 0;          // the line of the COPY the server refused, or 0
    bool stillCopying = false;  // the session is still inside the COPY
    // One row refused (a bad value, a constraint), the rest of the COPY fine.
    bool RefusedRow() const;
};

struct PostgresCloser {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct PostgresResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PostgresHandle = std::unique_ptr<PGconn, PostgresCloser>;
using PostgresResult = std::unique_ptr<PGresult, PostgresResultClearer>;

class PostgresBackend final : public AdoConnection::Backend {
  public:
    // `unreadable`: why libpq cannot read the address, given by Open.
    PostgresBackend(std::string uri, std::string unreadable);
    ~PostgresBackend() override;

    bool Open(bool createMissing) override;
    bool Close() override;
    bool IsOpen() const override { return connection_ != nullptr; }
    bool IsPostgres() const override { return true; }

    void Execute(std::string_view sql) override;
    void Execute(std::string_view sql, const std::vector<AdoConnection::Value>& params) override;
    std::vector<AdoConnection::Row> Query(std::string_view sql,
                                          const std::vector<AdoConnection::Value>& params) override;

    bool LockName(std::string_view name, bool wait) override;
    void UnlockName(std::string_view name) override;

    std::optional<TableInfo> FindTable(const TableReference& table) override;
    std::unique_ptr<RowWriter> OpenWriter(const TableInfo& table) override;

    // For the writers: one writer holds the session at a time, from its
    // first row until it has ended its COPY and taken the outcome.
    PGconn* Handle() const { return connection_.get(); }
    void StartCopy(PostgresCopyWriter* writer);
    void CopyEnded(PostgresCopyWriter* writer);
    void Forget(PostgresCopyWriter* writer);
    // The server's or libpq's account of the last failure, without waiting.
    ServerFailure TakeFailure();
    // The outcome of a COPY that was ended; nullopt when it was stored.
    std::optional<ServerFailure> TakeCopyResults();
    // A whole COPY of ready data, for storing again what a failed one held.
    std::optional<ServerFailure> CopyOnce(const std::string& sql, std::string_view data);
    // With a commit hook, each COPY runs in a transaction of its own, ended
    // here with the hook's statement once the COPY is stored; a failure
    // rolls it back and is raised.
    void CommitCopy(std::uint64_t rows);
    // The same, and in the same round trip the next writer's COPY in a new
    // transaction, so the server does not idle between batches. A failure of
    // the commit is raised; when only the new COPY failed, its message.
    std::optional<std::string> CommitCopyAndStart(std::uint64_t rows, PostgresCopyWriter* next);
    // Ends a transaction left open by a failed COPY.
    void RollbackOpen();

  private:
    void EndCopy();
    // The commit hook's record as a statement of a simple query (with its
    // "; "), or empty when the hook gives none; mustChange as the record's.
    std::string RecordSql(std::uint64_t rows, bool& mustChange);
    // Raises the failure of a statement, leaving the session usable.
    void CheckStatement(PGresult* result);
    PostgresResult Run(std::string_view sql, const std::vector<AdoConnection::Value>& params);

    std::string uri_;
    std::string unreadable_;
    PostgresHandle connection_;
    std::string farewell_;                      // the server's last word when it ended the session
    PostgresCopyWriter* copying_ = nullptr;     // not owned
    std::vector<PostgresCopyWriter*> writers_;  // not owned; each removes itself
};

}  // namespace Zorvat::Application::Data
