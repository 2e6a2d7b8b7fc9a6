#include "PostgresCopyWriter.h"

#include <algorithm>
#include <string_view>

#include "PostgresBackend.h"
#include "SqlText.h"
#include "TextBytes.h"

namespace Zorvat::Application::Data {
namespace {

// Rows go to libpq in pieces of about this size: large enough to keep calls
// few, small enough to notice a lost server well before a batch ends.
constexpr std::size_t kSendSize = 64 * 1024;

// Past this many refused rows in one batch the batch is given up: each one
// costs another COPY of the whole batch.
constexpr int kMostRefusedRows = 16;

// Into a table that refuses no row a batch is not kept once sent, so its
// size costs no memory: after the first batch (which finds a lost server or
// a refused record as soon as before) the engine's batches are this many
// times larger, fewer COPYs and commits for the server. Every commit still
// falls on a multiple of the batch size, where the caller expects them.
constexpr std::size_t kLaterBatches = 4;

}  // namespace

PostgresCopyWriter::PostgresCopyWriter(PostgresBackend& backend, TableInfo table)
    : backend_(&backend), table_(std::move(table)), keep_(!table_.refusesNone) {}

// Columns the row leaves unset are left out of the COPY, so the table's
// defaults apply to them. Rows of another shape start a COPY of their own.
void PostgresCopyWriter::UseColumns(const std::vector<char>& columns) {
    if (!copySql_.empty()) {
        EndCopy();
    }
    copySql_ = "COPY " + QuoteIdentifier(table_.schema) + "." + QuoteIdentifier(table_.name) + " (";
    bool first = true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i]) {
            copySql_ += (first ? "" : ", ") + QuoteIdentifier(table_.columns[i]);
            first = false;
        }
    }
    copySql_ += ") FROM STDIN";
    columns_ = columns;
}

PostgresCopyWriter::~PostgresCopyWriter() {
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

void PostgresCopyWriter::Write(const RowValues& row) {
    if (!backend_) {
        throw DataError("the connection of the record set is closed");
    }
    // A COPY needs a column: a row with none set is sent as NULLs in all.
    const bool none = std::find(row.isSet.begin(), row.isSet.end(), 1) == row.isSet.end();
    const bool sameShape = !none && columns_.size() == row.isSet.size() &&
                           SameBytes(columns_.data(), row.isSet.data(), columns_.size());
    if (copySql_.empty() ||
        (none ? columns_ != std::vector<char>(row.isSet.size(), 1) : !sameShape)) {
        UseColumns(none ? std::vector<char>(row.isSet.size(), 1) : row.isSet);
    }
    // Rows that follow a batch still being stored wait in the buffer; the
    // COPY that takes them starts once that batch's outcome is known.
    if (!copying_ && !ending_ && rows_ == 0) {
        backend_->StartCopy(this);
        copying_ = true;
    }
    // The line is written in place, in room for its longest form (every byte
    // escaped), then cut to what it took.
    std::size_t room = 1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        room += columns_[i] ? 3 + 2 * row.text[i].size() : 0;
    }
    const std::size_t start = batch_.size();
    batch_.resize(start + room);
    char* out = batch_.data() + start;
    bool first = true;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!columns_[i]) {
            continue;
        }
        if (!first) {
            *out++ = '\t';
        }
        first = false;
        if (row.isSet[i]) {
            out = EscapeCopyValue(out, row.text[i]);
        } else {
            *out++ = '\\';
            *out++ = 'N';
        }
    }
    *out++ = '\n';
    batch_.resize(static_cast<std::size_t>(out - batch_.data()));
    ++rows_;
    if (rows_ >= BatchRows()) {
        EndBatch();
    } else if (batch_.size() - sent_ >= kSendSize) {
        Send();
    }
}

std::size_t PostgresCopyWriter::BatchRows() const {
    const std::size_t rows = backend_->BatchSize();
    return keep_ || backend_->BatchSizeChosen() || batchesEnded_ == 0 ? rows : rows * kLaterBatches;
}

void PostgresCopyWriter::Finish() {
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

void PostgresCopyWriter::EndCopy() {
    if (!copying_ && !ending_ && rows_ == 0) {
        backend_->CopyEnded(this);
        return;
    }
    // A refused row of the batch ended last must not cost the rows after it:
    // they are still stored, and both failures are told.
    std::string failure;
    auto attempt = [&failure](auto step) {
        try {
            step();
        } catch (const DataError& e) {
            failure += failure.empty() ? "" : "; ";
            failure += e.what();
        }
    };
    if (ending_) {
        attempt([this] { TakeEnded(); });
    }
    if (copying_ || rows_ > 0) {
        attempt([this] {
            EndBatch();
            TakeEnded();
        });
    }
    Ended();
    if (!failure.empty()) {
        throw DataError(failure);
    }
}

void PostgresCopyWriter::EndBatch() {
    if (!copying_ || sent_ < batch_.size()) {
        Send();
    }
    if (PQputCopyEnd(backend_->Handle(), nullptr) != 1) {
        Fail();
    }
    // The buffers trade places, so neither is allocated again.
    std::swap(ended_, batch_);
    batch_.clear();
    endedRows_ = rows_;
    ++batchesEnded_;
    sent_ = 0;
    rows_ = 0;
    copying_ = false;
    ending_ = true;
}

void PostgresCopyWriter::TakeEnded(bool startNext) {
    ending_ = false;
    std::optional<ServerFailure> failure = backend_->TakeCopyResults();
    const std::size_t endedRows = endedRows_;
    endedRows_ = 0;
    if (!failure && startNext && backend_->HasCommitHook()) {
        ended_.clear();
        std::optional<std::string> notStarted;
        try {
            notStarted = backend_->CommitCopyAndStart(endedRows, this);
        } catch (const DataError& e) {
            Lost(e.what(), endedRows + rows_);
        }
        if (notStarted) {
            Lost(*notStarted, rows_);
        }
        copying_ = true;
        return;
    }
    if (!failure) {
        ended_.clear();
        try {
            backend_->CommitCopy(endedRows);
        } catch (const DataError& e) {
            Lost(e.what(), endedRows + rows_);
        }
        return;
    }
    if (failure->RefusedRow() && PQstatus(backend_->Handle()) == CONNECTION_OK && keep_ &&
        backend_->HasCommitHook()) {
        backend_->RollbackOpen();
        std::string message = failure->message + StoreBefore(ended_, failure->copyLine, rows_);
        ended_.clear();
        Ended();
        throw DataError(message);
    }
    if (failure->RefusedRow() && PQstatus(backend_->Handle()) == CONNECTION_OK && keep_) {
        std::string message = failure->message + StoreAllBut(ended_, failure->copyLine);
        ended_.clear();
        throw DataError(message);
    }
    ended_.clear();
    // The rows waiting for the next COPY go with the session.
    Lost(failure->message, endedRows + rows_);
}

void PostgresCopyWriter::Send() {
    if (ending_) {
        TakeEnded(true);
    }
    if (!copying_) {
        try {
            backend_->StartCopy(this);
        } catch (const DataError& e) {
            Lost(e.what(), rows_);
        }
        copying_ = true;
    }
    PGconn* connection = backend_->Handle();
    if (PQputCopyData(connection, batch_.data() + sent_, static_cast<int>(batch_.size() - sent_)) !=
        1) {
        Fail();
    }
    sent_ = batch_.size();
    if (!keep_) {
        batch_.clear();
        sent_ = 0;
    }
    // Reads what the server sent, so that a server gone away or a refused
    // row is noticed now and not only when the batch ends.
    if (!PQconsumeInput(connection) || PQstatus(connection) != CONNECTION_OK) {
        Fail();
    }
}

void PostgresCopyWriter::Fail() {
    ServerFailure failure = backend_->TakeFailure();
    if (failure.stillCopying && PQstatus(backend_->Handle()) == CONNECTION_OK) {
        // End the COPY as failed: the server rolls it back.
        if (PQputCopyEnd(backend_->Handle(), "abandoned by the client") == 1) {
            backend_->TakeCopyResults();
        }
    }
    Failed(failure);
}

void PostgresCopyWriter::Failed(const ServerFailure& failure) {
    if (!failure.RefusedRow() || PQstatus(backend_->Handle()) != CONNECTION_OK || !keep_) {
        backend_->RollbackOpen();
        Lost(failure.message, rows_);
    }
    if (backend_->HasCommitHook()) {
        backend_->RollbackOpen();
        std::string message = failure.message + StoreBefore(batch_, failure.copyLine, 0);
        Ended();
        throw DataError(message);
    }
    std::string message = failure.message + StoreAllBut(batch_, failure.copyLine);
    Ended();
    throw DataError(message);
}

void PostgresCopyWriter::Lost(std::string message, std::size_t rows) {
    if (rows > 0) {
        message += " (the " + std::to_string(rows) + " rows since the last commit were not stored)";
    }
    Ended();
    throw DataError(message);
}

// Stores the batch again without the refused row (and without any further
// row the server refuses); says what became of the batch.
std::string PostgresCopyWriter::StoreAllBut(const std::string& batch, long refusedLine) {
    std::vector<std::string_view> lines;
    std::string_view all(batch);
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end + 1 - start));
        start = end + 1;
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        kept.push_back(i);
    }
    int refused = 0;
    long line = refusedLine;
    while (line >= 1 && static_cast<std::size_t>(line) <= kept.size() &&
           refused < kMostRefusedRows) {
        kept.erase(kept.begin() + (line - 1));
        ++refused;
        std::string data;
        for (std::size_t index : kept) {
            data.append(lines[index]);
        }
        if (data.empty()) {
            break;
        }
        std::optional<ServerFailure> again = backend_->CopyOnce(copySql_, data);
        if (!again) {
            return " (rows refused: " + std::to_string(refused) + "; the other " +
                   std::to_string(kept.size()) + " rows since the last commit were stored)";
        }
        if (!again->RefusedRow() || PQstatus(backend_->Handle()) != CONNECTION_OK) {
            break;
        }
        line = again->copyLine;
    }
    if (kept.empty()) {
        return "";
    }
    return " (the " + std::to_string(lines.size()) + " rows since the last commit were not stored)";
}

std::string PostgresCopyWriter::StoreBefore(const std::string& batch, long refusedLine,
                                            std::size_t pendingRows) {
    std::size_t end = 0;
    std::size_t before = 0;
    while (before + 1 < static_cast<std::size_t>(refusedLine) && end < batch.size()) {
        end = batch.find('\n', end) + 1;
        ++before;
    }
    std::size_t lines = 0;
    for (char c : batch) {
        lines += c == '\n' ? 1 : 0;
    }
    const std::size_t after = lines - before - 1 + pendingRows;
    std::string stored = "0";
    if (before > 0) {
        // The hook's record goes with these rows, so the transaction is ours.
        PQclear(PQexec(backend_->Handle(), "BEGIN"));
        std::optional<ServerFailure> again =
            backend_->CopyOnce(copySql_, std::string_view(batch).substr(0, end));
        if (again) {
            backend_->RollbackOpen();
            return " (the " + std::to_string(lines + pendingRows) +
                   " rows since the last commit were not stored)";
        }
        try {
            backend_->CommitCopy(before);
        } catch (const DataError&) {
            return " (the " + std::to_string(lines + pendingRows) +
                   " rows since the last commit were not stored)";
        }
        stored = std::to_string(before);
    }
    return " (rows refused: 1; the " + stored +
           " rows before it since the last commit were stored, the " + std::to_string(after) +
           " rows after it were not)";
}

void PostgresCopyWriter::Ended() {
    batch_.clear();
    sent_ = 0;
    rows_ = 0;
    copying_ = false;
    backend_->CopyEnded(this);
}

}  // namespace Zorvat::Application::Data
