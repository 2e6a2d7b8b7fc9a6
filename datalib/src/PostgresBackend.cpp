#include "PostgresBackend.h"

#include <algorithm>
#include <cstdlib>

#include "SqlText.h"

namespace Zorvat::Application::Data {
namespace {

// Rows go to libpq in pieces of about this size: large enough to keep calls
// few, small enough to notice a lost server well before a batch ends.
constexpr std::size_t kSendSize = 64 * 1024;

std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

// Adds rows to one table by COPY ... FROM STDIN; each batch is one COPY,
// which the server commits as a whole when it ends.
class PostgresRowWriter final : public RowWriter {
  public:
    PostgresRowWriter(PostgresBackend& backend, std::string copySql, std::size_t columns)
        : backend_(&backend), copySql_(std::move(copySql)), columns_(columns) {
        buffer_.reserve(kSendSize + 4096);
    }
    ~PostgresRowWriter() override {
        if (!backend_) {
            return;
        }
        try {
            EndCopy();
        } catch (const std::exception&) {
        }
        if (backend_) {
            backend_->Forget(this);
        }
    }

    void Write(const RowValues& row) override {
        if (!backend_) {
            throw DataError("the connection of the record set is closed");
        }
        if (!copying_) {
            backend_->StartCopy(this);
            copying_ = true;
        }
        for (std::size_t i = 0; i < columns_; ++i) {
            if (i > 0) {
                buffer_ += '\t';
            }
            if (row.isSet[i]) {
                AppendCopyValue(buffer_, row.text[i]);
            } else {
                buffer_ += "\\N";
            }
        }
        buffer_ += '\n';
        ++rows_;
        if (buffer_.size() >= kSendSize) {
            Send();
        }
        if (rows_ >= backend_->BatchSize()) {
            EndCopy();
        }
    }

    void Finish() override {
        if (!backend_) {
            return;
        }
        PostgresBackend* backend = backend_;
        try {
            EndCopy();
        } catch (...) {
            backend_ = nullptr;
            backend->Forget(this);
            throw;
        }
        backend_ = nullptr;
        backend->Forget(this);
    }

    bool IsAttached() const override { return backend_ != nullptr; }
    void Detach() { backend_ = nullptr; }

    // Ends the batch's COPY; the server then commits it.
    void EndCopy() {
        if (!copying_) {
            return;
        }
        if (!buffer_.empty()) {
            Send();
        }
        PGconn* connection = backend_->Handle();
        if (PQputCopyEnd(connection, nullptr) != 1) {
            Abandon(backend_->FailureMessage());
        }
        std::string failure;
        while (PGresult* raw = PQgetResult(connection)) {
            PostgresResult result(raw);
            if (PQresultStatus(raw) != PGRES_COMMAND_OK && failure.empty()) {
                failure = Trimmed(PQresultErrorMessage(raw));
            }
        }
        Ended();
        if (!failure.empty()) {
            throw DataError(failure);
        }
    }

  private:
    void Send() {
        PGconn* connection = backend_->Handle();
        if (PQputCopyData(connection, buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
            Abandon(backend_->FailureMessage());
        }
        buffer_.clear();
        // Reads what the server sent, so that a server gone away is noticed
        // now and not only when the batch ends.
        if (!PQconsumeInput(connection) || PQstatus(connection) != CONNECTION_OK) {
            Abandon(backend_->FailureMessage());
        }
    }

    // Drops the batch in flight (the server rolls its COPY back) and raises.
    [[noreturn]] void Abandon(std::string message) {
        PGconn* connection = backend_->Handle();
        if (PQstatus(connection) == CONNECTION_OK) {
            // Still in the COPY: end it as failed, then take its results.
            if (PQputCopyEnd(connection, "abandoned by the client") == 1) {
                while (PGresult* raw = PQgetResult(connection)) {
                    PQclear(raw);
                }
            }
        }
        Ended();
        throw DataError(message.empty() ? "the COPY to the server failed" : message);
    }

    void Ended() {
        buffer_.clear();
        rows_ = 0;
        copying_ = false;
        backend_->CopyEnded(this);
    }

    PostgresBackend* backend_;  // not owned; cleared when the backend lets go
    std::string copySql_;
    std::size_t columns_;
    std::string buffer_;
    std::size_t rows_ = 0;
    bool copying_ = false;

    friend class PostgresBackend;
};

PostgresBackend::PostgresBackend(std::string uri) : uri_(std::move(uri)) {}

PostgresBackend::~PostgresBackend() {
    try {
        Close();
    } catch (const std::exception&) {
    }
}

bool PostgresBackend::Open(bool /*createMissing: a server database is made by its owner*/) {
    if (connection_) {
        return true;
    }
    lastError_.clear();
    // The URI comes last so that what it says wins over these defaults.
    std::vector<const char*> keys{"fallback_application_name"};
    std::vector<const char*> values{"kolve"};
    if (!std::getenv("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    keys.push_back("dbname");
    values.push_back(uri_.c_str());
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
    // for an import's standard error.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    // Values are checked as UTF-8; the server must read them as such.
    if (PQsetClientEncoding(connection.get(), "UTF8") != 0) {
        lastError_ = Trimmed(PQerrorMessage(connection.get()));
        return false;
    }
    connection_ = std::move(connection);
    return true;
}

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
    for (PostgresRowWriter* writer : writers_) {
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

void PostgresBackend::EndCopy() {
    if (copying_) {
        copying_->EndCopy();
    }
}

void PostgresBackend::StartCopy(PostgresRowWriter* writer) {
    EndCopy();
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
        throw DataError(FailureMessage());
    }
    PostgresResult result(PQexec(connection_.get(), writer->copySql_.c_str()));
    if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
        std::string message = Trimmed(PQresultErrorMessage(result.get()));
        throw DataError(message.empty() ? FailureMessage() : message);
    }
    copying_ = writer;
}

void PostgresBackend::CopyEnded(PostgresRowWriter* writer) {
    if (copying_ == writer) {
        copying_ = nullptr;
    }
}

void PostgresBackend::Forget(PostgresRowWriter* writer) {
    CopyEnded(writer);
    writers_.erase(std::remove(writers_.begin(), writers_.end(), writer), writers_.end());
}

std::string PostgresBackend::FailureMessage() {
    PGconn* connection = connection_.get();
    std::string message;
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
            break;
        }
        if (message.empty()) {
            message = Trimmed(PQresultErrorMessage(raw));
        }
    }
    if (message.empty()) {
        message = Trimmed(PQerrorMessage(connection));
    }
    return message;
}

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

void PostgresBackend::CheckStatement(PGresult* result) {
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return;
    }
    std::string message = Trimmed(PQresultErrorMessage(result));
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

void PostgresBackend::Execute(std::string_view sql) {
    EndCopy();
    std::string text(sql);
    PostgresResult result(PQexec(connection_.get(), text.c_str()));
    CheckStatement(result.get());
}

void PostgresBackend::Execute(std::string_view sql,
                              const std::vector<AdoConnection::Value>& params) {
    Run(sql, params);
}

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
    // name differs only in case, as the SQL it stands for would.
    auto found = Query(
        "SELECT c.oid::text, n.nspname, c.relname FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
        "AND (c.relname = ? OR (?::boolean AND lower(c.relname) = lower(?))) "
        "ORDER BY c.relname = ? DESC, c.relname LIMIT 1",
        {table.name, table.quoted ? "false" : "true", table.name, table.name});
    if (found.empty()) {
        return std::nullopt;
    }
    TableInfo info;
    info.schema = *found[0][1];
    info.name = *found[0][2];
    auto columns = Query(
        "SELECT attname FROM pg_catalog.pg_attribute "
        "WHERE attrelid = ?::oid AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
        {found[0][0]});
    for (auto& column : columns) {
        info.columns.push_back(std::move(*column[0]));
    }
    return info;
}

std::unique_ptr<RowWriter> PostgresBackend::OpenWriter(const TableInfo& table) {
    std::string sql =
        "COPY " + QuoteIdentifier(table.schema) + "." + QuoteIdentifier(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) {
            sql += ", ";
        }
        sql += QuoteIdentifier(table.columns[i]);
    }
    sql += ") FROM STDIN";
    auto writer = std::make_unique<PostgresRowWriter>(*this, std::move(sql), table.columns.size());
    writers_.push_back(writer.get());
    return writer;
}

}  // namespace Zorvat::Application::Data
