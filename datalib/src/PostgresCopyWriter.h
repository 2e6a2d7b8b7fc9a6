// Adds rows to one table of a PostgreSQL server: each batch is one
// COPY ... FROM STDIN, which the server stores as a whole when it ends.
// While the server stores a batch, the next one is built: its outcome is
// taken before anything more is sent, or at the latest by EndCopy.
#pragma once

#include <string>
#include <vector>

#include "Backend.h"

namespace Zorvat::Application::Data {

class PostgresBackend;
struct ServerFailure;

class PostgresCopyWriter final : public RowWriter {
  public:
    PostgresCopyWriter(PostgresBackend& backend, TableInfo table);
    ~PostgresCopyWriter() override;

    void Write(const RowValues& row) override;
    void Finish() override;
    bool IsAttached() const override { return backend_ != nullptr; }

    const std::string& CopySql() const { return copySql_; }
    // Ends the batch's COPY and waits until the server has stored every
    // row written so far.
    void EndCopy();
    void Detach() { backend_ = nullptr; }
    bool Idle() const { return !copying_ && !ending_ && rows_ == 0; }

  private:
    void Send();
    // Ends the batch's COPY without waiting for the server to store it.
    void EndBatch();
    // Takes the outcome of the batch ended last; raises its failure. With
    // startNext, the COPY of the rows waiting starts with its commit.
    void TakeEnded(bool startNext = false);
    [[noreturn]] void Fail();
    [[noreturn]] void Failed(const ServerFailure& failure);
    [[noreturn]] void Lost(std::string message, std::size_t rows);
    std::string StoreAllBut(const std::string& batch, long refusedLine);
    // With a commit hook: stores the rows before the refused one, in a
    // transaction with the hook's record; says what became of the rest.
    std::string StoreBefore(const std::string& batch, long refusedLine, std::size_t pendingRows);
    void UseColumns(const std::vector<char>& columns);
    // Rows of the batch being built before it is ended.
    std::size_t BatchRows() const;
    void Ended();

    PostgresBackend* backend_;  // not owned; cleared when the backend lets go
    TableInfo table_;
    std::string copySql_;  // for the columns of columns_
    std::vector<char> columns_;
    // The batch in COPY text, one line per row. Kept whole until the server
    // has stored it where a refused row must not take the others with it;
    // into a table that refuses none only until sent (a failure there loses
    // the batch, said so), so a batch costs a piece of memory, not its size.
    std::string batch_;
    bool keep_;
    std::size_t sent_ = 0;
    std::size_t rows_ = 0;
    bool copying_ = false;  // the server is inside this batch's COPY
    // The batch whose COPY was ended and whose outcome is not yet taken;
    // no COPY is started until it is.
    std::string ended_;
    std::size_t endedRows_ = 0;
    bool ending_ = false;
    std::size_t batchesEnded_ = 0;
};

}  // namespace Zorvat::Application::Data
