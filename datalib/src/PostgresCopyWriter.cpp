#include "PostgresCopyWriter.h"

#include <string_view>
#include <chrono>
#include <cstdio>
struct TmpT{double send=0,end=0,start=0;int n=0;~TmpT(){std::fprintf(stderr,"TIMING send %.0f end %.0f start %.0f n %d\n",send,end,start,n);}};static TmpT tmpT;
using TmpC=std::chrono::steady_clock;static double TmpMs(TmpC::time_point a){return std::chrono::duration<double,std::milli>(TmpC::now()-a).count();}

#include "PostgresBackend.h"
#include "SqlText.h"

namespace Zorvat::Application::Data {
namespace {

// Rows go to libpq in pieces of about this size: large enough to keep calls
// few, small enough to notice a lost server well before a batch ends.
constexpr std::size_t kSendSize = 64 * 1024;

// Past this many refused rows in one batch the batch is given up: each one
// costs another COPY of the whole batch.
constexpr int kMostRefusedRows = 16;

}  // namespace

PostgresCopyWriter::PostgresCopyWriter(PostgresBackend& backend, std::string copySql,
                                       std::size_t columns)
    : backend_(&backend), copySql_(std::move(copySql)), columns_(columns) {}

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
    if (!copying_) {
        auto t=TmpC::now();backend_->StartCopy(this);tmpT.start+=TmpMs(t);
        copying_ = true;
    }
    for (std::size_t i = 0; i < columns_; ++i) {
        if (i > 0) {
            batch_ += '\t';
        }
        if (row.isSet[i]) {
            AppendCopyValue(batch_, row.text[i]);
        } else {
            batch_ += "\\N";
        }
    }
    batch_ += '\n';
    ++rows_;
    if (batch_.size() - sent_ >= kSendSize) {
        Send();
    }
    if (rows_ >= backend_->BatchSize()) {
        EndCopy();
    }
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
    if (!copying_) {
        return;
    }
    if (sent_ < batch_.size()) {
        Send();
    }
    auto t=TmpC::now();
    if (PQputCopyEnd(backend_->Handle(), nullptr) != 1) {
        Fail();
    }
    if (auto failure = backend_->TakeCopyResults()) {
        Failed(*failure);
    }
    tmpT.end+=TmpMs(t);tmpT.n++;
    Ended();
}

void PostgresCopyWriter::Send() {
    PGconn* connection = backend_->Handle();
    auto t=TmpC::now();
    struct G{TmpC::time_point t;~G(){tmpT.send+=TmpMs(t);}} g{t};
    if (PQputCopyData(connection, batch_.data() + sent_, static_cast<int>(batch_.size() - sent_)) !=
        1) {
        Fail();
    }
    sent_ = batch_.size();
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
    std::string message = failure.message;
    if (failure.RefusedRow() && PQstatus(backend_->Handle()) == CONNECTION_OK) {
        message += StoreAllBut(failure.copyLine);
    } else if (rows_ > 0) {
        message +=
            " (the " + std::to_string(rows_) + " rows since the last commit were not stored)";
    }
    Ended();
    throw DataError(message);
}

// Stores the batch again without the refused row (and without any further
// row the server refuses); says what became of the batch.
std::string PostgresCopyWriter::StoreAllBut(long refusedLine) {
    std::vector<std::string_view> lines;
    std::string_view all(batch_);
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

void PostgresCopyWriter::Ended() {
    batch_.clear();
    sent_ = 0;
    rows_ = 0;
    copying_ = false;
    backend_->CopyEnded(this);
}

}  // namespace Zorvat::Application::Data
