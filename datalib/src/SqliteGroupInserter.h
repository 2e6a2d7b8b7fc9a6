// Runs a connection's grouped inserts on a thread of its own: the record
// set's caller checks and keeps the next rows while the engine stores the
// rows handed over before. Between Submit and Settle the thread owns the
// connection; nothing else may use it then.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zorvat::Application::Data {

// Rows of one shape kept for the engine: their set columns' texts one after
// another, and where each value lies.
struct KeptRows {
    struct Span {
        std::size_t at, size;
    };
    std::string text;
    std::vector<Span> spans;
    std::size_t rows = 0;

    void Clear() {
        text.clear();
        spans.clear();
        rows = 0;
    }
};

// Runs `group` (groupRows rows of perRow values) over every whole group of
// `rows`; the engine's message of a failed run, or empty.
std::string InsertGroups(sqlite3* db, const KeptRows& rows, sqlite3_stmt* group,
                         std::size_t groupRows, std::size_t perRow);

class SqliteGroupInserter {
  public:
    explicit SqliteGroupInserter(sqlite3* db) : db_(db) {}
    ~SqliteGroupInserter();
    SqliteGroupInserter(const SqliteGroupInserter&) = delete;
    SqliteGroupInserter& operator=(const SqliteGroupInserter&) = delete;

    // Hands rows over (a whole number of groups): each run of groupRows of
    // them goes to `group`, which takes perRow values a row. Waits while
    // two hand-overs are still queued, so little is kept at once. False
    // (the rows dropped) once an insert has failed: Settle tells it.
    bool Submit(KeptRows&& rows, sqlite3_stmt* group, std::size_t groupRows, std::size_t perRow);
    // Waits until the thread has run everything handed over; the engine's
    // message of the first failed insert since the last Settle, or empty.
    // After a failure the rows handed over later are dropped unrun.
    std::string Settle();
    // A buffer of rows already stored, for the next rows: no new allocation.
    KeptRows Spare();

  private:
    struct Job {
        KeptRows rows;
        sqlite3_stmt* group;
        std::size_t groupRows, perRow;
    };
    void Work();
    void Run(const Job& job);

    sqlite3* db_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<KeptRows> spare_;
    bool busy_ = false;  // the thread is running a job
    bool stop_ = false;
    std::string failure_;
    std::thread thread_;  // started at the first Submit
};

}  // namespace Zorvat::Application::Data
