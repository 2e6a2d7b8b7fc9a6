/*
 * Moves batches of kept rows to a worker thread that binds and steps them through a prepared
 * multi-row insert. Submit queues a job, Work takes jobs in order and runs them with the mutex
 * released, and emptied buffers return through Spare. A failure stays recorded, so later jobs are
 * skipped, until Settle waits for the worker to go idle and takes the message.
 */
#include "SqliteGroupInserter.h"

#include <string>
#include <system_error>
#include <utility>

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {
namespace {

constexpr std::size_t kMostQueued = 2;

}  // namespace

SqliteGroupInserter::~SqliteGroupInserter() {
    {
        // Work leaves its loop only once the queue is empty, so jobs still queued are run before
        // the join returns.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool SqliteGroupInserter::Submit(KeptRows&& rows, sqlite3_stmt* group, std::size_t groupRows,
                                 std::size_t perRow) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Work(); });
        } catch (const std::system_error& e) {
            throw DataError(std::string("the thread that stores the rows cannot start: ") +
                            e.what());
        }
    }
    // The running job has already left the queue, so up to three hand-overs can be outstanding.
    changed_.wait(lock, [this] { return queue_.size() < kMostQueued; });
    if (!failure_.empty()) {
        return false;
    }
    queue_.push_back({std::move(rows), group, groupRows, perRow});
    lock.unlock();
    changed_.notify_all();
    return true;
}

std::string SqliteGroupInserter::Settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: the last job is popped before it runs, and busy_ covers that
    // gap.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return std::exchange(failure_, {});
}

KeptRows SqliteGroupInserter::Spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) {
        return {};
    }
    KeptRows rows = std::move(spare_.back());
    spare_.pop_back();
    return rows;
}

void SqliteGroupInserter::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        const bool failed = !failure_.empty();
        lock.unlock();
        changed_.notify_all();
        if (!failed) {
            Run(job);
        }
        // Skipped jobs are cleared too, so their buffers are reused.
        job.rows.Clear();
        lock.lock();
        spare_.push_back(std::move(job.rows));
        busy_ = false;
        changed_.notify_all();
    }
}

void SqliteGroupInserter::Run(const Job& job) {
    std::string message = InsertGroups(db_, job.rows, job.group, job.groupRows, job.perRow);
    if (!message.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::move(message);
    }
}

std::string InsertGroups(sqlite3* db, const KeptRows& rows, sqlite3_stmt* group,
                         std::size_t groupRows, std::size_t perRow) {
    // With 10 rows and groupRows 4, groups start at rows 0 and 4; the last two rows are not
    // inserted.
    for (std::size_t first = 0; first + groupRows <= rows.rows; first += groupRows) {
        int slot = 0;
        const std::size_t end = (first + groupRows) * perRow;
        for (std::size_t k = first * perRow; k < end; ++k) {
            const KeptRows::Span& span = rows.spans[k];
            // SQLITE_STATIC makes no copy, so rows.text must stay unchanged through the step.
            sqlite3_bind_text(group, ++slot, rows.text.data() + span.at,
                              static_cast<int>(span.size), SQLITE_STATIC);
        }
        const int rc = sqlite3_step(group);
        // The statement must be reset before its slots can be bound again; after a failed step,
        // reset keeps the error for sqlite3_errmsg.
        sqlite3_reset(group);
        if (rc != SQLITE_DONE) {
            return sqlite3_errmsg(db);
        }
    }
    return {};
}

}  // namespace Zorvat::Application::Data
