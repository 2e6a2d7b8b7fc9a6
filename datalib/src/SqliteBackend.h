// The report database in an SQLite file.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Backend.h"
#include "SqliteGroupInserter.h"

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
    void ShareWriteTurn(std::shared_ptr<WriteTurn> turn) override {
        SetDefaultBatchSize(turn ? kSharedTurnBatchSize : kSqliteBatchSize);
        Backend::ShareWriteTurn(std::move(turn));
    }

    void Execute(std::string_view sql) override;
    void Execute(std::string_view sql, const std::vector<AdoConnection::Value>& params) override;
    std::vector<AdoConnection::Row> Query(std::string_view sql,
                                          const std::vector<AdoConnection::Value>& params) override;

    bool LockName(std::string_view name, bool wait) override;
    void UnlockName(std::string_view name) override;

    std::optional<TableInfo> FindTable(const TableReference& table) override;
    std::unique_ptr<RowWriter> OpenWriter(const TableInfo& table) override;

    // Where a writer inserts a table's rows: the table itself, or, on a
    // connection that shares a turn, its stage (a table of the same
    // definition in the connection's memory database) when the table has no
    // key, index, trigger or foreign key that could refuse a copied row.
    struct Target {
        std::string schema;
        std::string name;
        bool grouped = false;  // the table refuses no row: rows go in groups
        bool staged = false;
        std::size_t stage = 0;  // which of the connection's stages
    };
    Target WriteTarget(const TableInfo& table);

    // For the writers: one transaction per batch, shared by every writer.
    sqlite3* Handle() const { return db_.get(); }
    void BeforeRow(bool staged);
    void AfterRow();
    // After a failed insert; true when the engine rolled the batch back.
    bool AfterFailedRow();
    void CommitBatch();
    // Rolls the open batch back, with every row the writers keep for it.
    void AbandonBatch();
    // After a row went into a stage: the batch copies that stage.
    void Staged(std::size_t stage) { stages_[stage].hasRows = true; }
    void Forget(SqliteRowWriter* writer);
    // The thread that runs the writers' grouped inserts; Settle waits for
    // it before anything else uses the connection, and loses the batch
    // (raising) when one of them failed. SettleQuietly gives the failure.
    SqliteGroupInserter& Inserter();
    void Settle();
    std::string SettleQuietly();
    // Runs a statement inside the open batch, without committing it.
    void RunInBatch(const AdoConnection::Statement& statement);
    SqliteStatement Prepare(std::string_view sql);

  private:
    [[noreturn]] void Raise() const;
    void Run(sqlite3_stmt* statement);
    // Begins the file's own transaction, ending a stage-only one first.
    void BeginInFile();
    void CopyStages();
    void ClearStages();

    // A table's stage and the statements that move its rows.
    struct Stage {
        std::string table;  // in main
        std::string name;   // in the stage database
        SqliteStatement copy, clear;
        bool hasRows = false;
    };
    std::vector<Stage> stages_;
    bool stageAttached_ = false;

    std::string path_;
    SqliteHandle db_;
    std::unique_ptr<SqliteGroupInserter> inserter_;  // ended before db_
    SqliteStatement begin_, beginStage_, commit_, rollback_;
    // Held from a transaction's start to its end when a turn is shared.
    std::unique_lock<WriteTurn> turnHeld_;
    void TakeTurn();
    void GiveTurn();
    struct TurnGuard {
        SqliteBackend& backend;
        ~TurnGuard() { backend.GiveTurn(); }
    };
    bool inBatch_ = false;
    // The batch's transaction: none yet, one that writes only stages (no
    // lock on the file, no turn), or the file's own (the turn held).
    enum class Txn : char { kNone, kStage, kFile };
    Txn txn_ = Txn::kNone;
    bool persistJournal_ = false;  // the file's rollback journal kept between commits
    std::size_t rowsInBatch_ = 0;
    std::vector<SqliteRowWriter*> writers_;  // not owned; each removes itself
    void OpenLockFile();
    void CloseLockFile();
    int lockFile_ = -1;  // the named locks' file, once used
    std::string lockPath_;
};

}  // namespace Zorvat::Application::Data
