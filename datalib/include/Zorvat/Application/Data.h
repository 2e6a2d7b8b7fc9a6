// The maker's data-access library: a connection to a report database and a
// record set that adds rows to one of its tables.
//
// A databasePath that starts with "postgresql://" or "postgres://" (libpq's
// connection URI), or that is libpq's "key=value ..." form (its first word one
// of libpq's keywords, e.g. "host=/run/pg dbname=reports"), reaches a
// PostgreSQL server; anything else is the path of an SQLite database file.
// ParseServerAddress is that rule. Every failure of the database is raised
// as DataError carrying the database's own message.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <Zorvat/Application/Export.h>

namespace Zorvat::Application::Data {

// A failure of the database, with the database's own message as what().
class ZORVAT_DATA_EXPORT DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A PostgreSQL server address as libpq reads it.
struct ServerAddress {
    std::string connect;  // what libpq is given (a URI's scheme in lower case)
    // For messages: the address in the form it was given, rebuilt from what
    // libpq read, with "***" for a password; never the password in any form.
    std::string label;
    // Why libpq cannot read the address (empty when it can), without the
    // fragments of it that libpq quotes.
    std::string problem;
};

// The server address that databasePath names, or nullopt for an SQLite file.
ZORVAT_DATA_EXPORT std::optional<ServerAddress> ParseServerAddress(std::string_view databasePath);

// How messages name a database: a server by its label, a file as given.
ZORVAT_DATA_EXPORT std::string DatabaseLabel(std::string_view databasePath);

// Library set-up and tear-down around the life of a client object.
// Reference counted; both give the count after the call.
class ZORVAT_DATA_EXPORT Initializer {
  public:
    static int Initialize();
    static int Terminate();
};

// Values a call reads and does not keep: where they start and how many, from
// any contiguous container or a pointer and a count. (The header stays
// C++17, so it cannot take std::span.)
template <typename T>
class Values {
  public:
    constexpr Values(const T* data, std::size_t size) : data_(data), size_(size) {}
    template <typename Container,
              typename = decltype(std::data(std::declval<const Container&>()))>
    constexpr Values(const Container& values)  // NOLINT: converts like std::span
        : data_(std::data(values)), size_(std::size(values)) {}

    constexpr const T* begin() const { return data_; }
    constexpr const T* end() const { return data_ + size_; }
    constexpr std::size_t size() const { return size_; }
    constexpr const T& operator[](std::size_t i) const { return data_[i]; }

  private:
    const T* data_;
    std::size_t size_;
};

class AdoRecordset;

// Connections that share a turn write one at a time: each takes it as a
// transaction of the file begins and gives it back when it ends. For
// connections of one process to one SQLite file, whose writers would
// otherwise poll for the file's lock and could wait past its timeout. A
// record set on such a connection keeps its batch in memory (when its table
// has no key, index, trigger or foreign key) and holds the turn only to copy
// the batch into the file and commit it, so that the connections' other work
// goes on at once. A server needs none.
class WriteTurn {
  public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};

class ZORVAT_DATA_EXPORT AdoConnection {
  public:
    explicit AdoConnection(std::string databasePath);
    ~AdoConnection();  // closes, committing what was added
    AdoConnection(const AdoConnection&) = delete;
    AdoConnection& operator=(const AdoConnection&) = delete;

    // True when the database was reached. A path that names no database
    // gives False (the connection stays closed); nothing is created.
    bool Open();
    // Like Open, but an SQLite file that does not exist is created empty
    // (for setting up a new report database). The same as Open on a server.
    bool OpenOrCreate();
    // Commits what record sets on this connection added, then disconnects.
    // True when it was open; a failure of that last commit is raised.
    bool Close();
    bool IsOpen() const;
    const std::string& DatabasePath() const;
    // True when the database is a PostgreSQL server.
    bool IsPostgres() const;
    // Why the last Open or OpenOrCreate gave False (empty after a success).
    const std::string& LastError() const;

    // Rows per transaction of the record sets on this connection (at least
    // 1). Larger batches are faster; a lost server loses the batch in flight.
    void SetBatchSize(std::size_t rows);
    std::size_t BatchSize() const;
    // How long a statement on an SQLite file waits for a lock another
    // connection holds before it fails as "database is locked" (5 s unless
    // set; set before Open). A server decides this itself.
    void SetBusyTimeout(std::chrono::milliseconds timeout);

    // Runs a fixed statement of the library's own or the caller's code
    // (schema creation, bookkeeping). Never pass outside text here.
    // Rows added by record sets so far are committed first.
    void Execute(std::string_view sql);

    // One fixed statement with "?" placeholders; params bind in order as
    // text (nullopt is NULL), so outside values go only in params, never in
    // sql. Runs in a transaction of its own, after committing pending rows.
    using Value = std::optional<std::string>;
    using Row = std::vector<Value>;
    void Execute(std::string_view sql, const std::vector<Value>& params);
    // The same for a statement that gives rows; every value as text.
    std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params = {});

    // A fixed statement with its parameters, as for Execute.
    struct Statement {
        std::string sql;
        std::vector<Value> params;
        // An INSERT, UPDATE or DELETE (without RETURNING) whose transaction
        // fails, nothing of it stored, when it changes no row.
        bool mustChange = false;
    };
    // As Execute(sql, params), honouring mustChange.
    void Execute(const Statement& statement);
    // Asked as each transaction that stores record-set rows is about to
    // commit, with the number of rows it stores; the statement it gives runs
    // in that transaction, so what it records is stored with those rows or
    // not at all. With a hook set, a row the server refuses also ends its
    // batch there: the rows before it are stored, it and every row written
    // after it are not (as when a caller stops at SQLite's refusal).
    using CommitHook = std::function<std::optional<Statement>(std::uint64_t rows)>;
    void SetCommitHook(CommitHook hook);
    // Told when the transaction the commit hook was last asked for is
    // stored; a commit that fails raises instead.
    using CommittedHook = std::function<void()>;
    void SetCommittedHook(CommittedHook hook);

    // Writes in turn with every connection given the same turn (see
    // WriteTurn); set before Open. Ignored on a server.
    void ShareWriteTurn(std::shared_ptr<WriteTurn> turn);

    // A lock on a name among every connection to this database, from any
    // process or machine, held until Unlock or until this connection closes
    // (or its process ends). TryLock gives False when another holds it; Lock
    // waits for it. SQLite: a lock file beside the database; a server: an
    // advisory lock of the session.
    bool TryLock(std::string_view name);
    void Lock(std::string_view name);
    void Unlock(std::string_view name);

    class ZORVAT_DATA_NO_EXPORT Backend;
    Backend* backend() const;  // for AdoRecordset

  private:
    std::string databasePath_;
    std::unique_ptr<Backend> backend_;
};

// One column of the new row, set by name: rs.Fields("SiteName") = text.
class ZORVAT_DATA_EXPORT FieldRef {
  public:
    FieldRef& operator=(std::string_view value);

  private:
    friend class AdoRecordset;
    FieldRef(AdoRecordset& rs, int column) : rs_(rs), column_(column) {}
    AdoRecordset& rs_;
    int column_;
};

class ZORVAT_DATA_EXPORT AdoRecordset {
  public:
    explicit AdoRecordset(AdoConnection& connection);
    ~AdoRecordset();  // closes, committing what was added
    AdoRecordset(const AdoRecordset&) = delete;
    AdoRecordset& operator=(const AdoRecordset&) = delete;

    // Opens the table of a query of the form "SELECT * FROM <table>" for
    // adding rows. False when the connection is not open or the table does
    // not exist; a failure of the database itself is raised.
    bool Open(std::string_view query);
    bool IsRecordsetStateOpened() const;

    // Starts a new row with every column empty (NULL).
    void AddNew();
    // A column of the new row by name; an unknown name raises DataError.
    FieldRef Fields(std::string_view columnName);
    // The same by position (0 is the first column of the table).
    FieldRef Fields(int columnIndex);
    // The table's columns in their order, read from the database.
    const std::vector<std::string>& FieldNames() const;
    // Stores the new row. Rows are committed in batches and at Close. A row
    // the table refuses (a constraint) is raised at its own Update on SQLite
    // (see SetCommitHook for a server). A batch the database cannot store
    // (a full disk) may be raised at a later row's Update: the message then
    // says that the rows since the last commit were not stored.
    bool Update();

    // The positions of the named columns, for AddRow; an unknown name
    // raises DataError as Fields does.
    std::vector<int> ColumnPositions(Values<std::string_view> names);
    // A whole row in one call, as AddNew, Fields(columns[i]) = values[i]
    // for each value, and Update; the other columns are left unset. The
    // values are checked as Fields checks them, and a refused one stores
    // nothing of the row.
    bool AddRow(Values<int> columns, Values<std::string_view> values);
    // Commits what was added and releases the table; a failure of that
    // commit is raised (the table is released all the same). False when
    // the record set was not open.
    bool Close();

    const std::string& TableName() const;

    class ZORVAT_DATA_NO_EXPORT Cursor;

  private:
    friend class FieldRef;
    void setField(int column, std::string_view value);
    void setValue(int column, std::string_view value);
    std::unique_ptr<Cursor> cursor_;
    AdoConnection& connection_;
};

// The schema of the two report tables, created when missing.
ZORVAT_DATA_EXPORT void CreateReportSchema(AdoConnection& connection);

}  // namespace Zorvat::Application::Data
