// Adds rows to one table of a PostgreSQL server: each batch is one
// COPY ... FROM STDIN, which the server stores as a whole when it ends.
#pragma once

#include <string>
#include <vector>

#include "Backend.h"

namespace Zorvat::Application::Data {

class PostgresBackend;
struct ServerFailure;

class PostgresCopyWriter final : public RowWriter {
  public:
    PostgresCopyWriter(PostgresBackend& backend, std::string copySql, std::size_t columns);
    ~PostgresCopyWriter() override;

    void Write(const RowValues& row) override;
    void Finish() override;
    bool IsAttached() const override { return backend_ != nullptr; }

    const std::string& CopySql() const { return copySql_; }
    // Ends the batch's COPY; the server then stores it.
    void EndCopy();
    void Detach() { backend_ = nullptr; }

  private:
    void Send();
    [[noreturn]] void Fail();
    [[noreturn]] void Failed(const ServerFailure& failure);
    std::string StoreAllBut(long refusedLine);
    void Ended();

    PostgresBackend* backend_;  // not owned; cleared when the backend lets go
    std::string copySql_;
    std::size_t columns_;
    // The whole batch in COPY text, one line per row, kept until the server
    // has stored it: a refused row must not take the others with it.
    std::string batch_;
    std::size_t sent_ = 0;
    std::size_t rows_ = 0;
    bool copying_ = false;
};

}  // namespace Zorvat::Application::Data
