#include "PostgresBackend.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "PostgresCopyWriter.h"
#include "SqlText.h"

namespace Zorvat::Application::Data {
namespace {

// libpq ends its messages with a newline, which would split the longer texts they are put into.
// Null gives an empty string, so callers need only test for empty.
std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A record that must change a row fails on the server when it changes
// none, so that a COMMIT sent with it in one round trip stores nothing.
std::string MustChangeSql(const AdoConnection::Statement& record) {
    if (!record.mustChange) {
        return record.sql;
    }
    return "WITH changed AS (" + record.sql + " RETURNING 1) SELECT 1 / count(*) FROM changed";
}

std::string RecordFailure(const PGresult* result, bool mustChange) {
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    if (mustChange && state != nullptr && std::string_view(state) == "22012") {
        return kChangedNoRow;  // the division by the changed rows' count
    }
    return Trimmed(PQresultErrorMessage(result));
}

}  // namespace

PostgresBackend::PostgresBackend(std::string uri, std::string unreadable)
    : uri_(std::move(uri)), unreadable_(std::move(unreadable)) {
    SetDefaultBatchSize(kServerBatchSize);
}

// Close can throw when the last rows cannot be stored, and an exception must not leave a
// destructor. It also detaches the writers, which were given a reference to this backend.
PostgresBackend::~PostgresBackend() {
    try {
        Close();
    } catch (const std::exception&) {
    }
}

bool PostgresBackend::Open(bool /*createMissing: a server database is made by its owner*/) {
    if (connection_) {
        // A session kept between imports may have been ended by the server
        // while idle (it said so before it went); with no rows on its record
        // sets, nothing is lost by starting a new one (they are detached, to
        // be opened again on it).
        // Its last words and the end of the socket may take two reads.
        if (PQconsumeInput(connection_.get()) == 1) {
            PQconsumeInput(connection_.get());
        }
        if (PQstatus(connection_.get()) == CONNECTION_OK ||
            !std::all_of(writers_.begin(), writers_.end(),
                         [](const PostgresCopyWriter* w) { return w->Idle(); })) {
            return true;
        }
        for (PostgresCopyWriter* writer : writers_) {
            writer->Detach();
        }
        writers_.clear();
        copying_ = nullptr;
        connection_.reset();
    }
    lastError_.clear();
    // libpq's own word on an address it cannot read quotes the address.
    if (!unreadable_.empty()) {
        lastError_ = "the address cannot be read: " + unreadable_;
        return false;
    }
    // The URI comes last so that what it says wins over these defaults.
    std::vector<const char*> keys{"fallback_application_name"};
    std::vector<const char*> values{"kolve"};
    if (!std::getenv("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    // Over TCP, a peer that vanished without closing would otherwise leave a
    // send waiting for many minutes; sockets in a folder fail at once.
    keys.push_back("tcp_user_timeout");
    values.push_back("60000");
    keys.push_back("keepalives_idle");
    values.push_back("60");
    keys.push_back("dbname");
    values.push_back(uri_.c_str());
    // Values are checked as UTF-8; the server must read them as such. Set
    // at the start, after the address so that it wins, not by a statement
    // of its own.
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PostgresHandle connection(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!connection) {
        lastError_ = "out of memory";
        return false;
    }
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        lastError_ = Trimmed(PQerrorMessage(connection.get()));
        return false;
    }
    // Notices ("already exists, skipping") are for people at a console, not
    // for an import's standard error. A server that ends the session in the
    // middle of a COPY says why in a message that libpq can only read as a
    // notice; it is kept to explain the loss.
    farewell_.clear();
    PQsetNoticeReceiver(
        connection.get(),
        [](void* self, const PGresult* notice) {
            const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
            if (severity &&
                (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC")) {
                static_cast<PostgresBackend*>(self)->farewell_ =
                    Trimmed(PQresultErrorMessage(notice));
            }
        },
        this);
    if (std::string_view(pg_encoding_to_char(PQclientEncoding(connection.get()))) != "UTF8" &&
        PQsetClientEncoding(connection.get(), "UTF8") != 0) {
        lastError_ = Trimmed(PQerrorMessage(connection.get()));
        return false;
    }
    connection_ = std::move(connection);
    return true;
}

// Ends the running COPY while the connection still exists, then detaches and disconnects even if
// that failed, and only then throws the failure. Returns false when there was nothing to close.
bool PostgresBackend::Close() {
    if (!connection_) {
        return false;
    }
    std::string failure;
    try {
        EndCopy();
    } catch (const DataError& e) {
        failure = e.what();
    }
    // The record sets own the writers and may keep them longer than the connection, so each one is
    // told before the session goes.
    for (PostgresCopyWriter* writer : writers_) {
        writer->Detach();
    }
    writers_.clear();
    copying_ = nullptr;
    connection_.reset();
    if (!failure.empty()) {
        throw DataError(failure);
    }
    return true;
}

// Does nothing when no writer holds the session. copying_ is not cleared here; CopyEnded is the
// call for that.
void PostgresBackend::EndCopy() {
    if (copying_) {
        copying_->EndCopy();
    }
}

// Puts the session into COPY mode for this writer and records it as the holder. On failure it
// throws with no transaction left open and copying_ not set to the writer.
void PostgresBackend::StartCopy(PostgresCopyWriter* writer) {
    // The writer may hold the session already: its last batch was stored
    // while it built this one.
    if (copying_ != writer) {
        EndCopy();
    }
    // A server that ended an idle session said why before it went; that is
    // read here, where libpq would only see the socket closed.
    PQconsumeInput(connection_.get());
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
        throw DataError(TakeFailure().message);
    }
    // With a hook, BEGIN keeps the transaction open past the end of the COPY so that CommitCopy
    // can add its statement. Without one, the COPY commits by itself. PQexec stops at the COPY, so
    // PGRES_COPY_IN also means that BEGIN worked.
    const std::string sql = HasCommitHook() ? "BEGIN; " + writer->CopySql() : writer->CopySql();
    PostgresResult result(PQexec(connection_.get(), sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
        // BEGIN may have succeeded before the COPY was refused. The result holds its own copy of
        // the message, so rolling back first does not lose it.
        RollbackOpen();
        std::string message = Trimmed(PQresultErrorMessage(result.get()));
        throw DataError(message.empty() ? TakeFailure().message : message);
    }
    copying_ = writer;
}

// Ignores a writer that is not the current holder, so its late call cannot release another
// writer's COPY.
void PostgresBackend::CopyEnded(PostgresCopyWriter* writer) {
    if (copying_ == writer) {
        copying_ = nullptr;
    }
}

// Removes the writer from both places that keep its raw pointer; otherwise Close or EndCopy could
// call a destroyed object.
void PostgresBackend::Forget(PostgresCopyWriter* writer) {
    CopyEnded(writer);
    writers_.erase(std::remove(writers_.begin(), writers_.end(), writer), writers_.end());
}

// True when one row can be blamed. SQLSTATE 23505 (unique violation) with copyLine 3 gives true;
// the same state with copyLine 0, or 57P01 (server shutdown) on any line, gives false.
bool ServerFailure::RefusedRow() const {
    // Data exceptions and constraint violations concern one row; anything
    // else (the server going away, the table dropped) concerns the batch.
    return copyLine > 0 && (sqlstate.rfind("22", 0) == 0 || sqlstate.rfind("23", 0) == 0);
}

namespace {

// Only reads the result; the caller still owns it. A field the server did not send leaves its
// member at the initial value.
ServerFailure FailureOf(PGresult* result) {
    ServerFailure failure;
    failure.message = Trimmed(PQresultErrorMessage(result));
    if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE)) {
        failure.sqlstate = state;
    }
    // "COPY table, line 3, column x: ..." names the refused row.
    if (const char* context = PQresultErrorField(result, PG_DIAG_CONTEXT)) {
        std::string_view text(context);
        // The context can stack several entries, for instance from a trigger function, with the
        // outer COPY last, so the search runs from the end.
        std::size_t copy = text.rfind("COPY ");
        std::size_t line = copy == std::string_view::npos ? copy : text.find(", line ", copy);
        if (line != std::string_view::npos) {
            failure.copyLine = std::strtol(context + line + 7, nullptr, 10);
        }
    }
    return failure;
}

}  // namespace

// Builds an account of a failure without waiting for the network: PQgetResult is called only while
// libpq is not busy. The first server error is kept, the farewell notice replaces it if the
// connection is lost, and libpq's text and then a fixed one fill an empty message.
ServerFailure PostgresBackend::TakeFailure() {
    PGconn* connection = connection_.get();
    ServerFailure failure;
    // An error the server sent (say, that it is shutting down) says more than
    // libpq's own account of the broken pipe; take it if it is already here.
    while (!PQisBusy(connection)) {
        PGresult* raw = PQgetResult(connection);
        if (!raw) {
            break;
        }
        PostgresResult result(raw);
        ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            // In COPY mode PQgetResult returns this same status again and again, so the loop has
            // to stop. The flag tells the caller that the COPY still needs ending.
            failure.stillCopying = true;
            break;
        }
        if (failure.message.empty() && status != PGRES_COMMAND_OK) {
            bool stillCopying = failure.stillCopying;
            failure = FailureOf(raw);
            failure.stillCopying = stillCopying;
        }
    }
    if (PQstatus(connection) != CONNECTION_OK && !farewell_.empty()) {
        failure.message = farewell_;
    }
    if (failure.message.empty()) {
        failure.message = Trimmed(PQerrorMessage(connection));
    }
    if (failure.message.empty()) {
        failure.message = "the COPY to the server failed";
    }
    return failure;
}

// Reads up to the null result, which libpq requires before it accepts another command. It may wait
// for the server. The first failure is kept; nullopt means that all results were good.
std::optional<ServerFailure> PostgresBackend::TakeCopyResults() {
    std::optional<ServerFailure> failure;
    while (PGresult* raw = PQgetResult(connection_.get())) {
        PostgresResult result(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && !failure) {
            failure = FailureOf(raw);
        }
    }
    return failure;
}

// Sends data as one complete COPY and returns a failure instead of throwing; nullopt means the
// server accepted it. The size is passed to libpq as an int, so data must fit in one.
std::optional<ServerFailure> PostgresBackend::CopyOnce(const std::string& sql,
                                                       std::string_view data) {
    PGconn* connection = connection_.get();
    PostgresResult start(PQexec(connection, sql.c_str()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        return FailureOf(start.get());
    }
    if (PQputCopyData(connection, data.data(), static_cast<int>(data.size())) != 1 ||
        PQputCopyEnd(connection, nullptr) != 1) {
        ServerFailure failure = TakeFailure();
        // Ending with an error text makes the server drop the rows sent so far. The results must
        // then be read, or the session could not run its next statement.
        if (failure.stillCopying && PQputCopyEnd(connection, "abandoned by the client") == 1) {
            TakeCopyResults();
        }
        return failure;
    }
    return TakeCopyResults();
}

std::string PostgresBackend::RecordSql(std::uint64_t rows, bool& mustChange) {
    std::optional<AdoConnection::Statement> record = CommitStatement(rows);
    mustChange = false;
    if (!record) {
        return "";
    }
    // One simple query holds several statements but no parameters: the
    // values go in as the server's own quoted literals.
    PGconn* connection = connection_.get();
    std::vector<std::string> literals;
    for (const auto& p : record->params) {
        if (!p) {
            literals.emplace_back("NULL");
            continue;
        }
        char* quoted = PQescapeLiteral(connection, p->data(), p->size());
        if (quoted == nullptr) {
            throw DataError(Trimmed(PQerrorMessage(connection)));
        }
        literals.emplace_back(quoted);
        PQfreemem(quoted);
    }
    mustChange = record->mustChange;
    return WithLiterals(MustChangeSql(*record), literals) + "; ";
}

void PostgresBackend::CommitCopy(std::uint64_t rows) {
    if (!HasCommitHook()) {
        return;
    }
    std::string message;
    try {
        // The record and the COMMIT in one round trip; a failed record ends
        // the query before the COMMIT.
        bool mustChange = false;
        const std::string sql = RecordSql(rows, mustChange) + "COMMIT";
        PostgresResult result(PQexec(connection_.get(), sql.c_str()));
        if (PQresultStatus(result.get()) == PGRES_COMMAND_OK &&
            PQtransactionStatus(connection_.get()) == PQTRANS_IDLE) {
            Committed();
            return;
        }
        // The error is the record's when it failed, else the COMMIT's.
        message = RecordFailure(result.get(), mustChange);
        if (message.empty()) {
            message = TakeFailure().message;
        }
    } catch (const std::exception& e) {
        message = e.what();
    }
    RollbackOpen();
    throw DataError(message);
}

std::optional<std::string> PostgresBackend::CommitCopyAndStart(std::uint64_t rows,
                                                               PostgresCopyWriter* next) {
    PGconn* connection = connection_.get();
    std::string sql;
    std::string message;
    bool mustChange = false;
    try {
        sql = RecordSql(rows, mustChange);
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (message.empty()) {
        sql += "COMMIT; BEGIN; " + next->CopySql();
        if (PQsendQuery(connection, sql.c_str()) != 1) {
            message = TakeFailure().message;
        }
    }
    if (!message.empty()) {
        RollbackOpen();
        throw DataError(message);
    }
    // The results come in the statements' order; a failed statement ends
    // the query, so nothing after it ran.
    const int commitAt = sql.rfind("COMMIT; ", 0) == 0 ? 1 : 2;
    int done = 0;
    std::string failure;
    copying_ = nullptr;
    while (PGresult* raw = PQgetResult(connection)) {
        PostgresResult result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_COPY_IN) {
            copying_ = next;
            break;  // the COPY now waits for its rows
        }
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            ++done;
        } else if (failure.empty()) {
            failure = RecordFailure(raw, mustChange && done == 0);
        }
    }
    if (copying_ == next) {
        Committed();
        return std::nullopt;
    }
    if (failure.empty()) {
        failure = TakeFailure().message;
    }
    RollbackOpen();
    if (done >= commitAt) {
        Committed();
        return failure;
    }
    throw DataError(failure);
}

// Sends ROLLBACK only inside an open or failed transaction. On a lost connection the status is
// neither, so nothing is sent. The outcome is ignored, since callers are already reporting an
// earlier failure.
void PostgresBackend::RollbackOpen() {
    const PGTransactionStatusType status = PQtransactionStatus(connection_.get());
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
        PQclear(PQexec(connection_.get(), "ROLLBACK"));
    }
}

// Takes a session-level advisory lock, which outlasts commits and is held until UnlockName or
// disconnection. Without wait, false means that another session has it.
bool PostgresBackend::LockName(std::string_view name, bool wait) {
    EndCopy();
    // bigint is signed, so the unsigned key is reinterpreted: the largest 64-bit value becomes -1.
    // UnlockName must convert in the same way to reach the same lock.
    const std::string key = std::to_string(static_cast<std::int64_t>(LockKey(name)));
    if (wait) {
        Run("SELECT pg_advisory_lock(?::bigint)", {key});
        return true;
    }
    auto rows = Query("SELECT pg_try_advisory_lock(?::bigint)", {key});
    // Results arrive as text, where a true boolean is "t".
    return !rows.empty() && rows[0][0] && *rows[0][0] == "t";
}

// The server's answer is not examined, so releasing a lock that this session does not hold raises
// no error here.
void PostgresBackend::UnlockName(std::string_view name) {
    const std::string key = std::to_string(static_cast<std::int64_t>(LockKey(name)));
    Query("SELECT pg_advisory_unlock(?::bigint)", {key});
}

// Runs a single statement with its values sent apart from the SQL. Parameter count and texts are
// checked before sending, but the running COPY has been ended by then even if a check fails.
PostgresResult PostgresBackend::Run(std::string_view sql,
                                    const std::vector<AdoConnection::Value>& params) {
    EndCopy();
    NumberedSql numbered = NumberPlaceholders(sql);
    if (numbered.parameters != params.size()) {
        throw DataError("the statement takes " + std::to_string(numbered.parameters) +
                        " parameters, " + std::to_string(params.size()) + " given");
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (!params[i]) {
            values.push_back(nullptr);
            continue;
        }
        // Values travel as NUL-terminated text, so an inner NUL would silently cut one short.
        if (const char* problem = TextProblem(*params[i])) {
            throw DataError("parameter " + std::to_string(i + 1) + " " + problem);
        }
        values.push_back(params[i]->c_str());
    }
    PostgresResult result(PQexecParams(connection_.get(), numbered.text.c_str(),
                                       static_cast<int>(values.size()), nullptr, values.data(),
                                       nullptr, nullptr, 0));
    CheckStatement(result.get());
    return result;
}

// Returns on success; otherwise tidies the session and throws. The rollback also undoes a
// transaction that the caller began in an earlier call.
void PostgresBackend::CheckStatement(PGresult* result) {
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return;
    }
    std::string message = Trimmed(PQresultErrorMessage(result));
    // A null result counts as a fatal error with an empty message; the connection then holds the
    // reason.
    if (message.empty()) {
        message = Trimmed(PQerrorMessage(connection_.get()));
    }
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
        // Only the record set copies; a caller's COPY would leave the
        // session stuck in it.
        PQputCopyEnd(connection_.get(), "not supported here");
        while (PGresult* raw = PQgetResult(connection_.get())) {
            PQclear(raw);
        }
        message = "COPY cannot run as a statement here";
    }
    // A script that failed inside its own BEGIN would leave every later
    // statement refused.
    if (PQtransactionStatus(connection_.get()) == PQTRANS_INERROR ||
        PQtransactionStatus(connection_.get()) == PQTRANS_INTRANS) {
        PQclear(PQexec(connection_.get(), "ROLLBACK"));
    }
    throw DataError(message);
}

// PQexec accepts several statements in one text, which PQexecParams does not, so scripts go
// through this overload.
void PostgresBackend::Execute(std::string_view sql) {
    EndCopy();
    // A string_view need not end in NUL, as PQexec requires.
    std::string text(sql);
    PostgresResult result(PQexec(connection_.get(), text.c_str()));
    CheckStatement(result.get());
}

void PostgresBackend::Execute(std::string_view sql,
                              const std::vector<AdoConnection::Value>& params) {
    Run(sql, params);
}

// Returns all rows in memory as text, in the server's order. A statement that yields no rows gives
// an empty vector.
std::vector<AdoConnection::Row> PostgresBackend::Query(
    std::string_view sql, const std::vector<AdoConnection::Value>& params) {
    PostgresResult result = Run(sql, params);
    PGresult* r = result.get();
    int rowCount = PQntuples(r);
    int columns = PQnfields(r);
    std::vector<AdoConnection::Row> rows;
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) {
        AdoConnection::Row row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            // PQgetvalue returns an empty string for NULL too, so this test is what keeps the two
            // apart.
            if (!PQgetisnull(r, i, c)) {
                row[static_cast<std::size_t>(c)] = std::string(
                    PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<TableInfo> PostgresBackend::FindTable(const TableReference& table) {
    // The table of exactly that name first; a bare name also finds one whose
    // name differs only in case, as the SQL it stands for would. One row per
    // column (one with a NULL name for a table without any), in one round
    // trip: an import opens a table for every log.
    auto found = Query(
        "WITH t AS (SELECT c.oid, n.nspname, c.relname, (c.relkind = 'r' "
        "AND NOT c.relrowsecurity AND NOT c.relhasrules AND NOT c.relhastriggers "
        "AND NOT c.relhasindex "
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k WHERE k.conrelid = c.oid) "
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid "
        "AND a.attnum > 0 AND NOT a.attisdropped AND (a.attnotnull OR a.atthasdef "
        "OR a.attgenerated <> '' OR a.atttypid <> 'pg_catalog.text'::pg_catalog.regtype)) "
        "AND pg_catalog.current_setting('server_encoding') = 'UTF8')::text AS plain "
        "FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
        "AND (c.relname = ? OR (?::boolean AND lower(c.relname) = lower(?))) "
        "ORDER BY c.relname = ? DESC, c.relname LIMIT 1) "
        "SELECT t.nspname, t.relname, t.plain, a.attname FROM t "
        "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum > 0 "
        "AND NOT a.attisdropped ORDER BY a.attnum",
        {table.name, table.quoted ? "false" : "true", table.name, table.name});
    if (found.empty()) {
        return std::nullopt;
    }
    TableInfo info;
    info.schema = *found[0][0];
    info.name = *found[0][1];
    info.refusesNone = found[0][2] == "true";
    for (auto& column : found) {
        if (column[3]) {
            info.columns.push_back(std::move(*column[3]));
        }
    }
    return info;
}

// The caller owns the writer. The raw pointer kept here lets Close detach it, so Forget must
// remove it before the writer is destroyed.
std::unique_ptr<RowWriter> PostgresBackend::OpenWriter(const TableInfo& table) {
    auto writer = std::make_unique<PostgresCopyWriter>(*this, table);
    writers_.push_back(writer.get());
    return writer;
}

}  // namespace Zorvat::Application::Data
