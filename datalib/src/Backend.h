// What AdoConnection and AdoRecordset need from a database engine. One
// backend per engine; the connection owns one for its whole life and opens and
// closes the engine's session inside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QueryForm.h"
#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {

// Big enough that a commit costs little against the inserts around it, small
// enough that a lost server loses little (see bench_datalib).
inline constexpr std::size_t kDefaultBatchSize = 10000;

// SQLite's commit is a handful of syncs of the journal and the file; at
// 10,000 rows they were a sixth of an import (see bench_import). A larger
// batch only means more re-work after a crash: the progress record commits
// with its rows, so nothing is stored twice.
inline constexpr std::size_t kSqliteBatchSize = 50000;

// Why a commit hook's statement that must change a row failed its batch.
inline constexpr const char* kChangedNoRow = "the batch was not stored: its record matched no row";

// Connections that share a write turn (a parallel import) copy each batch
// into the file under the turn: shorter turns interleave the jobs better,
// and each job's memory holds less (see bench_import's folder figures).
inline constexpr std::size_t kSharedTurnBatchSize = 20000;

// A server pays a round trip and a COPY set-up per batch, during which it
// idles; larger batches keep it busy (see bench_import).
inline constexpr std::size_t kServerBatchSize = 50000;

// The row a record set is building: a text per column, NULL where unset.
// A column's text stays from row to row; version counts its changes, so a
// writer can keep what it bound for a value that did not change (the date
// and the site of every row of an import).
struct RowValues {
    std::vector<std::string> text;
    std::vector<std::uint64_t> version;
    std::vector<char> isSet;

    void Reset(std::size_t columns) {
        if (text.size() != columns) {
            text.resize(columns);
            version.resize(columns);
        }
        isSet.assign(columns, 0);
    }
};

// A table as the database's catalogue names it.
struct TableInfo {
    std::string schema;  // empty where the engine has none (SQLite: main)
    std::string name;
    std::vector<std::string> columns;
    // The server takes any text in every column: no constraint, index,
    // trigger, rule, default or type other than text (see the writers).
    bool refusesNone = false;
};

// Adds rows to one table. The backend may take the writer's session away
// (connection closed): it then commits the writer's rows and detaches it.
class RowWriter {
  public:
    virtual ~RowWriter() = default;
    // Stores one row; commits the batch when it is full.
    virtual void Write(const RowValues& row) = 0;
    // Commits what was written and detaches. Nothing to do when detached.
    virtual void Finish() = 0;
    virtual bool IsAttached() const = 0;
};

class AdoConnection::Backend {
  public:
    virtual ~Backend() = default;

    // False (with LastError) when the path names no database.
    virtual bool Open(bool createMissing) = 0;
    // Commits every writer's rows, detaches the writers and disconnects.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsPostgres() const = 0;

    virtual void Execute(std::string_view sql) = 0;
    virtual void Execute(std::string_view sql, const std::vector<AdoConnection::Value>& params) = 0;
    virtual std::vector<AdoConnection::Row> Query(
        std::string_view sql, const std::vector<AdoConnection::Value>& params) = 0;

    // nullopt when no such table exists.
    virtual std::optional<TableInfo> FindTable(const TableReference& table) = 0;
    virtual std::unique_ptr<RowWriter> OpenWriter(const TableInfo& table) = 0;

    // Named locks (see AdoConnection::TryLock); wait blocks until free.
    virtual bool LockName(std::string_view name, bool wait) = 0;
    virtual void UnlockName(std::string_view name) = 0;

    const std::string& LastError() const { return lastError_; }
    void SetCommitHook(AdoConnection::CommitHook hook) { commitHook_ = std::move(hook); }
    bool HasCommitHook() const { return static_cast<bool>(commitHook_); }
    // The hook's statement for a transaction of rows; nullopt for none.
    std::optional<AdoConnection::Statement> CommitStatement(std::uint64_t rows) {
        return commitHook_ ? commitHook_(rows) : std::nullopt;
    }
    void SetCommittedHook(AdoConnection::CommittedHook hook) { committedHook_ = std::move(hook); }
    void Committed() {
        if (committedHook_) {
            committedHook_();
        }
    }
    virtual void ShareWriteTurn(std::shared_ptr<WriteTurn> turn) { turn_ = std::move(turn); }
    void SetBatchSize(std::size_t rows) {
        batchSize_ = rows < 1 ? 1 : rows;
        batchSizeChosen_ = true;
    }
    std::size_t BatchSize() const { return batchSize_; }
    bool BatchSizeChosen() const { return batchSizeChosen_; }
    void SetBusyTimeout(std::chrono::milliseconds timeout) { busyTimeout_ = timeout; }

  protected:
    std::string lastError_;
    // The engine's own batch size, unless the caller chose one.
    void SetDefaultBatchSize(std::size_t rows) {
        if (!batchSizeChosen_) {
            batchSize_ = rows;
        }
    }

    std::size_t batchSize_ = kDefaultBatchSize;
    std::chrono::milliseconds busyTimeout_{5000};
    bool batchSizeChosen_ = false;
    AdoConnection::CommitHook commitHook_;
    AdoConnection::CommittedHook committedHook_;
    std::shared_ptr<WriteTurn> turn_;
};

// A 64-bit number for a lock name, the same in every process.
std::uint64_t LockKey(std::string_view name);

// "name" with inner quotes doubled: the SQL form of a catalogue identifier.
std::string QuoteIdentifier(std::string_view name);

// Why a text cannot be stored ("contains a NUL character", "is not valid
// UTF-8 text"), or nullptr when it can.
const char* TextProblem(std::string_view value);

}  // namespace Zorvat::Application::Data
