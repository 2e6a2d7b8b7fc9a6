// How many logs one run imports at once, and the results of parallel
// imports handed back in the order of the logs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace KolveImport {

// asked 0 means the number of cores; never more than the logs, never 0.
std::size_t JobCount(unsigned asked, std::size_t logs);

// The logs in groups to import one after another, each group in the order
// of the logs, the groups in the order of their first log: copies of one log
// (the same first bytes, which is what identifies a log) fall in one group,
// so the first of them is the one imported, as when logs go one at a time.
std::vector<std::vector<std::size_t>> SameLogGroups(const std::vector<std::string>& files);

// One slot per log: workers put results in any order, the reader takes
// them in order, waiting for each. A slot whose import waits for another
// importer's lock can be given up on.
template <typename T>
class InOrder {
  public:
    explicit InOrder(std::size_t count) : slots_(count), waiting_(count, false) {}

    void Put(std::size_t index, T value) {
        const std::lock_guard lock(mutex_);
        slots_[index] = std::move(value);
        ready_.notify_all();
    }

    void SetWaiting(std::size_t index, bool waiting) {
        const std::lock_guard lock(mutex_);
        waiting_[index] = waiting;
        ready_.notify_all();
    }

    // Has the readers look again at what they wait for.
    void Wake() {
        const std::lock_guard lock(mutex_);
        ready_.notify_all();
    }

    T Take(std::size_t index) {
        return *Take(index, [] { return false; });
    }

    // None when the slot's import waits for a lock and giveUp() is true.
    template <typename GiveUp>
    std::optional<T> Take(std::size_t index, const GiveUp& giveUp) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock,
                    [&] { return slots_[index].has_value() || (waiting_[index] && giveUp()); });
        if (!slots_[index]) {
            return std::nullopt;
        }
        T value = std::move(*slots_[index]);
        slots_[index].reset();
        return value;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<T>> slots_;
    std::vector<bool> waiting_;
};

}  // namespace KolveImport
