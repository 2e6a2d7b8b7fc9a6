// The report database in an SQLite file.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Backend.h"

namespace Zorvat::Application::Data {

class SqliteRowWriter;

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

class SqliteBackend final : public AdoConnection::Backend {
  public:
    explicit SqliteBackend(std::string path);
    ~SqliteBackend() override;

    bool Open(bool createMissing) override;
    bool Close() override;
    bool IsOpen() const override { return db_ != nullptr; }
    bool IsPostgres() const override { return false; }

    void Execute(std::string_view sql) override;
    void Execute(std::string_view sql, const std::vector<AdoConnection::Value>& params) override;
    std::vector<AdoConnection::Row> Query(std::string_view sql,
                                          const std::vector<AdoConnection::Value>& params) override;

    bool LockName(std::string_view name, bool wait) override;
    void UnlockName(std::string_view name) override;

    std::optional<TableInfo> FindTable(const TableReference& table) override;
    std::unique_ptr<RowWriter> OpenWriter(const TableInfo& table) override;

    // For the writers: one transaction per batch, shared by every writer.
    sqlite3* Handle() const { return db_.get(); }
    void BeforeRow();
    void AfterRow();
    // After a failed insert; true when the engine rolled the batch back.
    bool AfterFailedRow();
    void CommitBatch();
    void Forget(SqliteRowWriter* writer);
    // Runs a statement inside the open batch, without committing it.
    void RunInBatch(const AdoConnection::Statement& statement);
    SqliteStatement Prepare(std::string_view sql);

  private:
    [[noreturn]] void Raise() const;
    void Run(sqlite3_stmt* statement);

    std::string path_;
    SqliteHandle db_;
    SqliteStatement begin_, commit_, rollback_;
    // Held from a transaction's start to its end when a turn is shared.
    std::unique_lock<WriteTurn> turnHeld_;
    void TakeTurn();
    void GiveTurn();
    struct TurnGuard {
        SqliteBackend& backend;
        ~TurnGuard() { backend.GiveTurn(); }
    };
    bool inBatch_ = false;
    bool persistJournal_ = false;  // the file's rollback journal kept between commits
    std::size_t rowsInBatch_ = 0;
    std::vector<SqliteRowWriter*> writers_;  // not owned; each removes itself
    int lockFile_ = -1;                      // the named locks' file, once used
};

}  // namespace Zorvat::Application::Data
