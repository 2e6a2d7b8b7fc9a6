#include "SqliteBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>

#include "TextBytes.h"

namespace Zorvat::Application::Data {
namespace {

// The write-ahead log is copied into the file (with its two syncs) every
// 10,000 pages, about 40 MB, rather than at the default 1,000: at 10,000-row
// batches that meant a checkpoint every few batches, which cost a large
// import about a sixth of its time. Commits are as before.
constexpr const char* kWalSettings = "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=10000";

// Room for a whole batch's pages (about 5 MB at 50,000 rows): with the
// default 2 MB the engine spills pages to the file in mid-transaction, and in
// the rollback journal each spill syncs the journal first.
constexpr const char* kCacheSize = "PRAGMA cache_size=-16384";

std::string JournalMode(sqlite3* db) {
    std::string mode;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &raw, nullptr) == SQLITE_OK) {
        SqliteStatement pragma(raw);
        if (sqlite3_step(raw) == SQLITE_ROW) {
            mode = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        }
    }
    return mode;
}

// The catalogue's "CREATE TABLE name ..." (the engine keeps it in that form)
// with the name cut off: the definition, to make a stage of the table.
std::optional<std::string> DefinitionAfterName(std::string_view sql) {
    constexpr std::string_view kPrefix = "CREATE TABLE ";
    if (sql.substr(0, kPrefix.size()) != kPrefix) {
        return std::nullopt;
    }
    std::size_t i = kPrefix.size();
    if (i >= sql.size()) {
        return std::nullopt;
    }
    const char open = sql[i];
    const char close = open == '[' ? ']' : open;
    if (open == '"' || open == '`' || open == '\'' || open == '[') {
        // A quoted name; a doubled quote is one inside it (not in [...]).
        for (++i; i < sql.size(); ++i) {
            if (sql[i] != close) {
                continue;
            }
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                ++i;
                continue;
            }
            break;
        }
        if (i >= sql.size()) {
            return std::nullopt;
        }
        ++i;
    } else {
        while (i < sql.size() && sql[i] != '(' &&
               !std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        }
    }
    return std::string(sql.substr(i));
}

constexpr const char* kStageDatabase = "kolve_stage";

// True when a table's definition holds anything that could refuse a text
// value (a check, a strict type, a generated column, a reference); a name
// that only looks like one of them counts too, which costs only speed.
bool MayRefuseRows(std::string_view sql) {
    std::string upper(sql);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    for (const char* word : {"CHECK", "STRICT", "GENERATED", " AS ", "REFERENCES"}) {
        if (upper.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Inserts into one table (or its stage) through a statement prepared once.
// Into a table that refuses no row, rows go kGroupRows to a statement: the
// engine's work per statement is then shared by all of them. They are
// handed kHandRows at a time to the connection's inserter thread.
class SqliteRowWriter final : public RowWriter {
  public:
    static constexpr std::size_t kGroupRows = 64;
    static constexpr std::size_t kHandRows = 16 * kGroupRows;

    SqliteRowWriter(SqliteBackend& backend, TableInfo table)
        : backend_(&backend), table_(std::move(table)), target_(backend.WriteTarget(table_)) {}
    ~SqliteRowWriter() override {
        if (backend_) {
            // Rows kept for a group belong to the open batch: they go in with
            // it, or it goes as a whole.
            bool stored = false;
            try {
                stored = FlushKept().empty();
            } catch (const std::exception&) {
            }
            if (!stored) {
                backend_->AbandonBatch();
            }
            backend_->Forget(this);
        }
    }

    void Write(const RowValues& row) override {
        if (!backend_) {
            throw DataError("the connection of the record set is closed");
        }
        if (target_.grouped) {
            Keep(row);
        } else {
            Insert(row);
        }
        if (target_.staged) {
            backend_->Staged(target_.stage);
        }
        backend_->AfterRow();
    }

    // Inserts the rows kept for a group; a failure loses the whole batch
    // (the caller was told those rows were taken).
    void Flush() {
        std::string message = FlushKept();
        if (!message.empty()) {
            backend_->AbandonBatch();
            throw DataError(message + " (the rows since the last commit were not stored)");
        }
    }

    // The same, giving the engine's message instead; empty when stored.
    // Whole groups go through the inserter; the rest, at most a group's
    // worth at a batch end, row by row here once it has settled.
    std::string FlushKept() {
        std::string failure;
        try {
            KeptRows tail;
            // A row of no values is a statement of its own (DEFAULT VALUES).
            const std::size_t whole = perRow_ > 0 ? kept_.rows / kGroupRows * kGroupRows : 0;
            if (whole < kept_.rows) {
                const std::size_t first = whole * perRow_;
                const std::size_t cut =
                    first < kept_.spans.size() ? kept_.spans[first].at : kept_.text.size();
                tail.text.assign(kept_.text, cut, std::string::npos);
                for (std::size_t k = whole * perRow_; k < kept_.spans.size(); ++k) {
                    tail.spans.push_back({kept_.spans[k].at - cut, kept_.spans[k].size});
                }
                tail.rows = kept_.rows - whole;
                kept_.text.resize(cut);
                kept_.spans.resize(whole * perRow_);
                kept_.rows = whole;
            }
            if (whole > 0) {
                failure = Hand();
            }
            if (failure.empty()) {
                failure = backend_->SettleQuietly();
            }
            if (failure.empty() && tail.rows > 0) {
                if (!insert_ || columns_ != groupColumns_) {
                    PrepareSingle(groupColumns_);
                }
                int rc = SQLITE_DONE;
                for (std::size_t r = 0; r < tail.rows && rc == SQLITE_DONE; ++r) {
                    rc = Run(insert_.get(), tail, r);
                }
                bound_.assign(bound_.size(), Bound{});
                if (rc != SQLITE_DONE) {
                    failure = sqlite3_errmsg(backend_->Handle());
                }
            }
        } catch (const DataError& e) {
            failure = e.what();
        }
        Drop();
        return failure;
    }

    // The kept rows go with a batch that is not stored.
    void Drop() { kept_.Clear(); }

    void Finish() override {
        if (!backend_) {
            return;
        }
        Flush();
        SqliteBackend* backend = backend_;
        Detach();
        backend->Forget(this);
        backend->CommitBatch();
    }

    bool IsAttached() const override { return backend_ != nullptr; }

    void Detach() {
        Drop();
        insert_.reset();
        group_.reset();
        backend_ = nullptr;
    }

  private:
    // One row at a time, refused (if it is) at its own Write.
    void Insert(const RowValues& row) {
        // Columns the row leaves unset are left out of the insert, so the
        // table's defaults apply to them.
        if (!insert_ || columns_ != row.isSet) {
            PrepareSingle(row.isSet);
        }
        backend_->BeforeRow(target_.staged);
        backend_->Settle();  // another record set's rows may be going in
        sqlite3_stmt* s = insert_.get();
        int slot = 0;
        for (std::size_t i = 0; i < row.text.size(); ++i) {
            if (!row.isSet[i]) {
                continue;
            }
            ++slot;
            Bound& b = bound_[i];
            // Bound without a copy: the row keeps a column's buffer as it is
            // until its text changes, and then its version changes too.
            const std::string& text = row.text[i];
            if (b.state == Bound::kText && b.data == text.data() && b.version == row.version[i]) {
                continue;
            }
            sqlite3_bind_text(s, slot, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            b = {Bound::kText, text.data(), row.version[i]};
        }
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            std::string message = sqlite3_errmsg(backend_->Handle());
            sqlite3_reset(s);
            if (backend_->AfterFailedRow()) {
                message += " (the rows since the last commit were rolled back)";
            }
            throw DataError(message);
        }
        sqlite3_reset(s);
    }

    // A copy of the row's values until they are handed over.
    void Keep(const RowValues& row) {
        const bool newShape =
            row.isSet.size() != groupColumns_.size() ||
            !SameBytes(row.isSet.data(), groupColumns_.data(), groupColumns_.size());
        if (newShape) {
            // Rows of another shape wait until those handed over are in.
            Flush();
        }
        backend_->BeforeRow(target_.staged);
        if (newShape) {
            groupColumns_ = row.isSet;
            setColumns_.clear();
            for (std::size_t i = 0; i < groupColumns_.size(); ++i) {
                if (groupColumns_[i]) {
                    setColumns_.push_back(i);
                }
            }
            perRow_ = setColumns_.size();
            group_.reset();
        }
        // The row's values in one growth of the kept text, each copied in place.
        std::size_t bytes = 0;
        for (std::size_t i : setColumns_) {
            bytes += row.text[i].size();
        }
        std::size_t at = kept_.text.size();
        kept_.text.resize(at + bytes);
        char* out = kept_.text.data();
        for (std::size_t i : setColumns_) {
            const std::string& value = row.text[i];
            kept_.spans.push_back({at, value.size()});
            CopyBytes(out + at, value.data(), value.size());
            at += value.size();
        }
        if (++kept_.rows == kHandRows && perRow_ > 0) {
            if (std::string failure = Hand(); !failure.empty()) {
                backend_->AbandonBatch();
                throw DataError(failure + " (the rows since the last commit were not stored)");
            }
        } else if (kept_.rows == kGroupRows && perRow_ == 0) {
            Flush();
        }
    }

    // Hands the kept rows, whole groups of them, to the connection's
    // inserter; the engine's message when the batch is lost (the rows then
    // dropped), else empty.
    std::string Hand() {
        if (!group_) {
            if (std::string failure = backend_->SettleQuietly(); !failure.empty()) {
                kept_.Clear();
                return failure;
            }
            group_ = backend_->Prepare(InsertSql(groupColumns_, kGroupRows));
        }
        if (target_.staged) {
            // A stage's rows go in here: the file's turn is the limit of a
            // parallel import, and a thread more per job only took cores.
            std::string failure =
                InsertGroups(backend_->Handle(), kept_, group_.get(), kGroupRows, perRow_);
            kept_.Clear();
            return failure;
        }
        SqliteGroupInserter& inserter = backend_->Inserter();
        bool submitted = false;
        try {
            submitted = inserter.Submit(std::move(kept_), group_.get(), kGroupRows, perRow_);
        } catch (const DataError& e) {
            kept_.Clear();
            return e.what();
        }
        if (!submitted) {
            kept_.Clear();
            return backend_->SettleQuietly();
        }
        kept_ = inserter.Spare();
        return {};
    }

    // Binds kept row `row` of `rows` to a one-row statement and runs it.
    int Run(sqlite3_stmt* s, const KeptRows& rows, std::size_t row) {
        int slot = 0;
        for (std::size_t k = row * perRow_; k < (row + 1) * perRow_; ++k) {
            const KeptRows::Span& span = rows.spans[k];
            sqlite3_bind_text(s, ++slot, rows.text.data() + span.at, static_cast<int>(span.size),
                              SQLITE_STATIC);
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }

    std::string InsertSql(const std::vector<char>& columns, std::size_t rows) const {
        std::string sql =
            "INSERT INTO " + QuoteIdentifier(target_.schema) + "." + QuoteIdentifier(target_.name);
        std::string names, values;
        int slot = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i]) {
                names += (slot++ > 0 ? ", " : "") + QuoteIdentifier(table_.columns[i]);
            }
        }
        if (slot == 0) {
            return sql + " DEFAULT VALUES";
        }
        std::string row = "(?";
        for (int i = 1; i < slot; ++i) {
            row += ", ?";
        }
        row += ")";
        for (std::size_t r = 0; r < rows; ++r) {
            values += (r > 0 ? ", " : "") + row;
        }
        return sql + " (" + names + ") VALUES " + values;
    }

    void PrepareSingle(const std::vector<char>& columns) {
        insert_.reset();
        insert_ = backend_->Prepare(InsertSql(columns, 1));
        columns_ = columns;
        bound_.assign(columns.size(), Bound{});
    }

    // What a parameter of the single-row statement holds now.
    struct Bound {
        enum State : char { kNone, kNull, kText };
        State state = kNone;
        const char* data = nullptr;
        std::uint64_t version = 0;
    };

    SqliteBackend* backend_;  // not owned; cleared when the backend lets go
    TableInfo table_;
    SqliteBackend::Target target_;
    SqliteStatement insert_;  // one row, for the columns of columns_
    std::vector<char> columns_;
    std::vector<Bound> bound_;
    // Rows kept until they are handed to the inserter.
    SqliteStatement group_;                // kGroupRows rows, for groupColumns_
    std::vector<std::size_t> setColumns_;  // the columns groupColumns_ sets
    std::vector<char> groupColumns_;
    KeptRows kept_;
    std::size_t perRow_ = 0;  // set columns of groupColumns_
};

SqliteBackend::SqliteBackend(std::string path) : path_(std::move(path)) {
    SetDefaultBatchSize(kSqliteBatchSize);
}

SqliteBackend::~SqliteBackend() {
    try {
        Close();
    } catch (const std::exception&) {
    }
}

bool SqliteBackend::Open(bool createMissing) {
    if (db_) {
        return true;
    }
    lastError_.clear();
    if (path_.empty()) {
        lastError_ = "no database file named";
        return false;
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (createMissing) {
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        lastError_ = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        // SQLite's own words do not say why the system refused.
        if (const int system = raw ? sqlite3_system_errno(raw) : 0; system != 0) {
            lastError_ += std::string(" (") + std::strerror(system) + ")";
        }
        return false;
    }
    // Another process (a report being read) may hold a lock for a moment.
    sqlite3_busy_timeout(raw, static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                                  busyTimeout_.count(), std::numeric_limits<int>::max())));

    // The journal mode is the file's own: readers that can read the file but
    // not write its folder, and network file systems, need the rollback
    // journal, and a user who chose WAL keeps it. WAL is safe with
    // synchronous=NORMAL; the rollback journal only with full syncs. This
    // first read also tells a file that is no database.
    std::string mode;
    struct stat before {};
    const bool newFile =
        createMissing && (::stat(path_.c_str(), &before) != 0 || before.st_size == 0);
    if (newFile) {
        // The largest pages: the fewest to write, split and journal for the
        // same rows, which shortens every commit (and a shared turn).
        sqlite3_exec(raw, "PRAGMA page_size=65536", nullptr, nullptr, nullptr);
    }
    {
        sqlite3_stmt* raw_statement = nullptr;
        rc = sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &raw_statement, nullptr);
        SqliteStatement pragma(raw_statement);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(raw_statement);
        }
        if (rc == SQLITE_ROW) {
            mode = reinterpret_cast<const char*>(sqlite3_column_text(raw_statement, 0));
        } else {
            int primary = sqlite3_errcode(raw) & 0xff;
            std::string message = sqlite3_errmsg(raw);
            if (primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN) {
                lastError_ = message;
                return false;
            }
            throw DataError(message);
        }
    }
    // A rollback journal made and deleted at every commit costs a sync of
    // the folder each time; kept (its header cleared) it does not. The file
    // does not record this mode, so readers see the rollback journal as
    // before, and Close deletes the journal again.
    persistJournal_ = mode == "delete";
    const std::string settings =
        std::string(mode == "wal"     ? kWalSettings
                    : persistJournal_ ? "PRAGMA synchronous=FULL; PRAGMA journal_mode=PERSIST"
                                      : "PRAGMA synchronous=FULL") +
        "; " + kCacheSize;
    if (sqlite3_exec(raw, settings.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw DataError(sqlite3_errmsg(raw));
    }
    db_ = std::move(db);
    try {
        begin_ = Prepare("BEGIN IMMEDIATE");
        beginStage_ = Prepare("BEGIN");
        commit_ = Prepare("COMMIT");
        rollback_ = Prepare("ROLLBACK");
    } catch (...) {
        begin_.reset();
        beginStage_.reset();
        commit_.reset();
        rollback_.reset();
        db_.reset();
        throw;
    }
    return true;
}

bool SqliteBackend::Close() {
    if (!db_) {
        return false;
    }
    std::string failure;
    try {
        CommitBatch();
    } catch (const DataError& e) {
        failure = e.what();
    }
    for (SqliteRowWriter* writer : writers_) {
        writer->Detach();
    }
    writers_.clear();
    inserter_.reset();
    stages_.clear();
    stageAttached_ = false;
    begin_.reset();
    beginStage_.reset();
    commit_.reset();
    rollback_.reset();
    if (persistJournal_ && JournalMode(db_.get()) == "persist") {
        // Leaves no journal beside the file (one another connection still
        // uses stays); a mode a statement chose since is left alone.
        sqlite3_exec(db_.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    db_.reset();
    inBatch_ = false;
    txn_ = Txn::kNone;
    rowsInBatch_ = 0;
    GiveTurn();
    CloseLockFile();
    if (!failure.empty()) {
        throw DataError(failure);
    }
    return true;
}

void SqliteBackend::Raise() const {
    throw DataError(sqlite3_errmsg(db_.get()));
}

SqliteStatement SqliteBackend::Prepare(std::string_view sql) {
    Settle();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    SqliteStatement statement(raw);
    if (rc != SQLITE_OK) {
        Raise();
    }
    return statement;
}

void SqliteBackend::Run(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::string message = sqlite3_errmsg(db_.get());
        sqlite3_reset(statement);
        throw DataError(message);
    }
    sqlite3_reset(statement);
}

SqliteGroupInserter& SqliteBackend::Inserter() {
    if (!inserter_) {
        inserter_ = std::make_unique<SqliteGroupInserter>(db_.get());
    }
    return *inserter_;
}

std::string SqliteBackend::SettleQuietly() {
    return inserter_ ? inserter_->Settle() : std::string();
}

void SqliteBackend::Settle() {
    if (std::string failure = SettleQuietly(); !failure.empty()) {
        AbandonBatch();
        throw DataError(failure + " (the rows since the last commit were not stored)");
    }
}

void SqliteBackend::TakeTurn() {
    if (turn_ && !turnHeld_) {
        turnHeld_ = std::unique_lock<WriteTurn>(*turn_);
    }
}

void SqliteBackend::GiveTurn() {
    if (turnHeld_) {
        turnHeld_.unlock();
        turnHeld_ = {};
    }
}

void SqliteBackend::BeginInFile() {
    if (txn_ == Txn::kFile) {
        return;
    }
    Settle();
    if (txn_ == Txn::kStage) {
        // The stages keep their rows until the batch copies them.
        Run(commit_.get());
        txn_ = Txn::kNone;
    }
    TakeTurn();
    try {
        Run(begin_.get());
    } catch (...) {
        GiveTurn();
        throw;
    }
    txn_ = Txn::kFile;
}

void SqliteBackend::BeforeRow(bool staged) {
    if (!inBatch_) {
        Settle();
        if (staged) {
            Run(beginStage_.get());
            txn_ = Txn::kStage;
        } else {
            BeginInFile();
        }
        inBatch_ = true;
        rowsInBatch_ = 0;
    } else if (!staged) {
        BeginInFile();
    }
}

void SqliteBackend::AfterRow() {
    if (++rowsInBatch_ >= batchSize_) {
        CommitBatch();
    }
}

bool SqliteBackend::AfterFailedRow() {
    // Some failures (disk full, I/O) make the engine roll back on its own.
    if (inBatch_ && txn_ != Txn::kNone && sqlite3_get_autocommit(db_.get())) {
        AbandonBatch();
        return true;
    }
    return false;
}

void SqliteBackend::AbandonBatch() {
    SettleQuietly();  // what it was storing goes with the batch
    if (db_ && !sqlite3_get_autocommit(db_.get())) {
        sqlite3_step(rollback_.get());
        sqlite3_reset(rollback_.get());
    }
    inBatch_ = false;
    txn_ = Txn::kNone;
    rowsInBatch_ = 0;
    for (SqliteRowWriter* writer : writers_) {
        writer->Drop();
    }
    GiveTurn();
    ClearStages();
}

void SqliteBackend::CopyStages() {
    for (Stage& stage : stages_) {
        if (stage.hasRows) {
            Run(stage.copy.get());
        }
    }
}

void SqliteBackend::ClearStages() {
    for (Stage& stage : stages_) {
        if (stage.hasRows) {
            stage.hasRows = false;
            sqlite3_step(stage.clear.get());
            sqlite3_reset(stage.clear.get());
        }
    }
}

void SqliteBackend::CommitBatch() {
    if (!inBatch_ || !db_) {
        return;
    }
    const std::size_t rows = rowsInBatch_;
    inBatch_ = false;
    rowsInBatch_ = 0;
    const TurnGuard give{*this};
    std::string message;
    try {
        for (SqliteRowWriter* writer : writers_) {
            if (std::string failure = writer->FlushKept(); !failure.empty()) {
                throw DataError(failure);
            }
        }
        if (std::string failure = SettleQuietly(); !failure.empty()) {
            throw DataError(failure);
        }
        // Staged rows reach the file only now, under the turn: it is held
        // for the copy and the commit, not for every row.
        BeginInFile();
        CopyStages();
        if (std::optional<AdoConnection::Statement> record = CommitStatement(rows)) {
            RunInBatch(*record);
        }
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (message.empty()) {
        int rc = sqlite3_step(commit_.get());
        sqlite3_reset(commit_.get());
        if (rc == SQLITE_DONE) {
            txn_ = Txn::kNone;
            GiveTurn();
            ClearStages();
            Committed();
            return;
        }
        message = sqlite3_errmsg(db_.get());
    }
    // Leave no transaction behind that a later commit would pick up, and
    // no row of this batch for a later one.
    AbandonBatch();
    throw DataError(message + " (the rows since the last commit were not stored)");
}

void SqliteBackend::RunInBatch(const AdoConnection::Statement& statement) {
    Settle();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), statement.sql.data(),
                                static_cast<int>(statement.sql.size()), &raw, nullptr);
    SqliteStatement prepared(raw);
    if (rc != SQLITE_OK || !raw) {
        Raise();
    }
    for (std::size_t i = 0; i < statement.params.size(); ++i) {
        const auto& value = statement.params[i];
        const int slot = static_cast<int>(i) + 1;
        if (!value) {
            sqlite3_bind_null(raw, slot);
        } else if (const char* problem = TextProblem(*value)) {
            throw DataError("parameter " + std::to_string(slot) + " " + problem);
        } else {
            sqlite3_bind_text(raw, slot, value->data(), static_cast<int>(value->size()),
                              SQLITE_STATIC);
        }
    }
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        Raise();
    }
    if (statement.mustChange && sqlite3_changes(db_.get()) == 0) {
        throw DataError(kChangedNoRow);
    }
}

bool SqliteBackend::LockName(std::string_view name, bool wait) {
    // One byte per name, far past anything written; a lock of the open
    // file description, so it goes with this connection or its process.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(LockKey(name) >> 2);
    lock.l_len = 1;
    for (;;) {
        if (lockFile_ < 0) {
            OpenLockFile();
        }
        if (::fcntl(lockFile_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
            if (errno == EINTR) {
                continue;
            }
            if (!wait && (errno == EAGAIN || errno == EACCES)) {
                return false;
            }
            throw DataError(std::string("cannot lock: ") + std::strerror(errno));
        }
        // The file may have been removed by the connection that made it
        // since it was opened here: a lock on it is nobody's lock then.
        struct stat held {};
        struct stat named {};
        if (::fstat(lockFile_, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return true;
        }
        ::close(lockFile_);
        lockFile_ = -1;
    }
}

void SqliteBackend::OpenLockFile() {
    // Beside the database, not in it: closing a descriptor of the database
    // itself would drop the engine's own locks. Named after the file's
    // real path, so every path to the database finds the same locks.
    char* real = ::realpath(path_.c_str(), nullptr);
    lockPath_ = (real != nullptr ? std::string(real) : path_) + "-kolve-lock";
    std::free(real);
    lockFile_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFile_ < 0) {
        throw DataError("cannot open the lock file " + lockPath_ + ": " + std::strerror(errno));
    }
}

void SqliteBackend::CloseLockFile() {
    if (lockFile_ < 0) {
        return;
    }
    // The lock file goes with the last connection that used it: unless
    // another holds a lock in it. Whoever opened it meanwhile finds it gone
    // once it has its lock, and opens the file anew.
    struct flock all {};
    all.l_type = F_WRLCK;
    all.l_whence = SEEK_SET;
    if (::fcntl(lockFile_, F_OFD_SETLK, &all) == 0) {
        ::unlink(lockPath_.c_str());
    }
    ::close(lockFile_);
    lockFile_ = -1;
}

void SqliteBackend::UnlockName(std::string_view name) {
    if (lockFile_ < 0) {
        return;
    }
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(LockKey(name) >> 2);
    lock.l_len = 1;
    ::fcntl(lockFile_, F_OFD_SETLK, &lock);
}

void SqliteBackend::Forget(SqliteRowWriter* writer) {
    writers_.erase(std::remove(writers_.begin(), writers_.end(), writer), writers_.end());
}

void SqliteBackend::Execute(std::string_view sql) {
    CommitBatch();
    TakeTurn();
    const TurnGuard give{*this};
    std::string text(sql);
    if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db_.get());
        if (!sqlite3_get_autocommit(db_.get())) {
            // A script that failed half-way leaves nothing open.
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw DataError(message);
    }
}

void SqliteBackend::Execute(std::string_view sql, const std::vector<AdoConnection::Value>& params) {
    Query(sql, params);
}

std::vector<AdoConnection::Row> SqliteBackend::Query(
    std::string_view sql, const std::vector<AdoConnection::Value>& params) {
    CommitBatch();
    TakeTurn();
    const TurnGuard give{*this};
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    SqliteStatement statement(raw);
    if (rc != SQLITE_OK) {
        Raise();
    }
    if (!statement) {
        throw DataError("no statement to run");
    }
    std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (!rest.empty()) {
        sqlite3_stmt* extra = nullptr;
        sqlite3_prepare_v2(db_.get(), rest.data(), static_cast<int>(rest.size()), &extra, nullptr);
        SqliteStatement second(extra);
        if (second) {
            throw DataError("only one statement can run with parameters");
        }
    }
    int expected = sqlite3_bind_parameter_count(raw);
    if (static_cast<std::size_t>(expected) != params.size()) {
        throw DataError("the statement takes " + std::to_string(expected) + " parameters, " +
                        std::to_string(params.size()) + " given");
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        int slot = static_cast<int>(i) + 1;
        if (!params[i]) {
            sqlite3_bind_null(raw, slot);
            continue;
        }
        if (const char* problem = TextProblem(*params[i])) {
            throw DataError("parameter " + std::to_string(slot) + " " + problem);
        }
        sqlite3_bind_text(raw, slot, params[i]->data(), static_cast<int>(params[i]->size()),
                          SQLITE_STATIC);
    }
    std::vector<AdoConnection::Row> rows;
    int columns = sqlite3_column_count(raw);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        AdoConnection::Row row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                continue;
            }
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            row[static_cast<std::size_t>(c)] =
                std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, c)));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        Raise();
    }
    return rows;
}

std::optional<TableInfo> SqliteBackend::FindTable(const TableReference& table) {
    Settle();
    // Names compare without regard to case, as the engine's own do.
    SqliteStatement find = Prepare(
        "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    sqlite3_bind_text(find.get(), 1, table.name.data(), static_cast<int>(table.name.size()),
                      SQLITE_STATIC);
    int rc = sqlite3_step(find.get());
    if (rc == SQLITE_DONE) {
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        Raise();
    }
    TableInfo info;
    info.schema = "main";
    info.name = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0));

    SqliteStatement columns =
        Prepare("SELECT name FROM pragma_table_info(?1, 'main') ORDER BY cid");
    sqlite3_bind_text(columns.get(), 1, info.name.data(), static_cast<int>(info.name.size()),
                      SQLITE_STATIC);
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        info.columns.emplace_back(
            reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
    }
    if (rc != SQLITE_DONE) {
        Raise();
    }
    return info;
}

SqliteBackend::Target SqliteBackend::WriteTarget(const TableInfo& table) {
    Settle();
    // A row must be refused at its own Write, where the caller can stop at
    // it: rows go in groups only into a table that refuses none (no key,
    // index, trigger, foreign key, NOT NULL or anything like a CHECK). And a
    // row a stage takes must not be refused by the copy into the file: a
    // stage only for a table with no key, index, trigger or foreign key; the
    // stage's own definition checks the rest (NOT NULL, CHECK) as rows
    // arrive, and gives the defaults.
    SqliteStatement find = Prepare(
        "SELECT sql, EXISTS (SELECT 1 FROM main.sqlite_master WHERE type IN ('index', 'trigger') "
        "AND tbl_name = ?1 COLLATE NOCASE) OR "
        "EXISTS (SELECT 1 FROM pragma_table_info(?1, 'main') WHERE pk > 0) OR "
        "EXISTS (SELECT 1 FROM pragma_foreign_key_list(?1, 'main')), "
        "EXISTS (SELECT 1 FROM pragma_table_info(?1, 'main') WHERE \"notnull\") "
        "FROM main.sqlite_master WHERE type = 'table' AND name = ?1");
    sqlite3_bind_text(find.get(), 1, table.name.data(), static_cast<int>(table.name.size()),
                      SQLITE_STATIC);
    Target direct{table.schema, table.name};
    if (sqlite3_step(find.get()) != SQLITE_ROW ||
        sqlite3_column_type(find.get(), 0) != SQLITE_TEXT) {
        return direct;
    }
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0));
    const bool keyed = sqlite3_column_int(find.get(), 1) != 0;
    direct.grouped = !keyed && sqlite3_column_int(find.get(), 2) == 0 && !MayRefuseRows(sql);
    if (!turn_ || keyed) {
        return direct;
    }
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        if (stages_[i].table == table.name) {
            return {kStageDatabase, stages_[i].name, direct.grouped, true, i};
        }
    }
    const std::optional<std::string> definition = DefinitionAfterName(sql);
    if (!definition || txn_ != Txn::kNone) {
        return direct;  // ATTACH cannot run inside a transaction
    }
    if (!stageAttached_) {
        const std::string attach = std::string("ATTACH ':memory:' AS ") + kStageDatabase;
        if (sqlite3_exec(db_.get(), attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            return direct;
        }
        stageAttached_ = true;
        // The copy under the turn walks the stage page by page: with the
        // largest pages it reads the fewest. Set before the stage's first
        // table; a refusal only costs speed.
        const std::string pageSize = std::string("PRAGMA ") + kStageDatabase + ".page_size=65536";
        sqlite3_exec(db_.get(), pageSize.c_str(), nullptr, nullptr, nullptr);
    }
    Stage stage;
    stage.table = table.name;
    stage.name = "t" + std::to_string(stages_.size());
    const std::string staged = QuoteIdentifier(kStageDatabase) + "." + QuoteIdentifier(stage.name);
    const std::string create = "CREATE TABLE " + staged + *definition;
    if (sqlite3_exec(db_.get(), create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return direct;
    }
    // The same definition on both sides: the engine copies each row's record
    // as it is, without decoding it.
    stage.copy =
        Prepare("INSERT INTO main." + QuoteIdentifier(table.name) + " SELECT * FROM " + staged);
    stage.clear = Prepare("DELETE FROM " + staged);
    stages_.push_back(std::move(stage));
    return {kStageDatabase, stages_.back().name, direct.grouped, true, stages_.size() - 1};
}

std::unique_ptr<RowWriter> SqliteBackend::OpenWriter(const TableInfo& table) {
    auto writer = std::make_unique<SqliteRowWriter>(*this, table);
    writers_.push_back(writer.get());
    return writer;
}

}  // namespace Zorvat::Application::Data
