// The walk of a log on a thread of its own, handing its rows to the thread
// that stores them in pieces of a few thousand entries, so the two work at
// the same time. The walk's end (the end of the log, a bad entry's code or a
// raised failure) travels behind the rows before it.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "DUVEzo/ContentHash.h"
#include "RowFilter.h"
#include "UsageLogReader.h"

namespace DUVEzo {

// The hash of the log's bytes before an offset.
struct OffsetDigest {
    std::uint64_t offset = 0;
    std::uint64_t digest = 0;
};

struct RowChunk {
    std::string text;                        // the rows' values back to back, then room
    std::vector<std::uint32_t> ends;         // where each value ends in text
    std::vector<std::uint64_t> nextOffsets;  // per row: where the entry after it starts
    std::vector<OffsetDigest> digests;       // at the ends of some rows, and the walk's end
    std::size_t columns = 0;
    std::uint64_t entries = 0;   // entries walked so far, this chunk's included
    std::uint64_t position = 0;  // where the walk stood at its end

    // Set on the last chunk of a walk.
    bool last = false;
    std::int32_t code = UsageLogReader::kEndOfLog;  // or the bad entry's
    std::uint64_t walkEnd = 0;   // the last whole entry's end, or the bad entry's start
    std::exception_ptr failure;  // raised by the tests of an entry

    std::size_t Rows() const { return nextOffsets.size(); }
    std::string_view Value(std::size_t row, std::size_t column) const {
        const std::size_t i = row * columns + column;
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
    void AddRow(const RowValues& row, std::uint64_t nextOffset);
    // Empty again, its buffers kept.
    void Clear();
};

// A bounded queue of chunks between one walker and one writer; chunks go
// back to the walker to be filled again, so a walk allocates only at first.
class RowQueue {
  public:
    // spare: the chunks of an earlier walk, whose buffers this one fills.
    explicit RowQueue(std::size_t capacity, std::vector<RowChunk> spare = {})
        : empty_(std::move(spare)), capacity_(capacity < 1 ? 1 : capacity) {}

    // Walker: an empty chunk, and handing it over full; Push waits while the
    // queue is full and gives False once the writer has stopped.
    RowChunk TakeEmpty();
    bool Push(RowChunk chunk);
    bool Stopped() const;

    // Writer: the next chunk, waiting for it; the last chunk always comes
    // unless the writer stopped first.
    RowChunk Pop();
    void Recycle(RowChunk chunk);
    // Waits until rows are queued, the last chunk is, or the queue is full.
    void WaitForRows(std::size_t rows);
    // The writer gives up: the walker ends at its next hand-over.
    void Stop();
    // Once the walk has ended: its chunks, emptied, for the next walk (a
    // walk's buffers freed at its end would be faulted in again by the
    // next); not one grown far past the usual by long entries, which would
    // hold that memory for as long as its owner keeps them.
    std::vector<RowChunk> TakeChunks();

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RowChunk> full_;
    std::vector<RowChunk> empty_;
    std::size_t capacity_;
    std::size_t queuedRows_ = 0;
    bool lastQueued_ = false;
    bool stopped_ = false;
};

struct WalkPlan {
    UsageLogReader& reader;
    RowFilter& filter;
    std::size_t columns;
    // Whether the reader hashes the walked bytes for the progress records
    // (see UsageLogReader::HashWalkedBytes). Digests are then taken at every
    // batchRows-th row, the last row and the walk's end: the offsets the
    // writer's commits record.
    bool digests;
    std::size_t batchRows;
};

// Walks the log from where the reader stands to its end, a bad entry or a
// failure, pushing the rows; never raises.
void WalkRows(const WalkPlan& plan, RowQueue& queue);

// The walker's thread; stopping (or leaving the scope) stops the queue and
// waits for the walk to end, so nothing it uses goes away under it.
class WalkerThread {
  public:
    // Raises std::runtime_error, saying so, when the thread cannot start.
    WalkerThread(const WalkPlan& plan, RowQueue& queue)
        : queue_(queue), thread_(Start(plan, queue)) {}
    ~WalkerThread() { Stop(); }
    WalkerThread(const WalkerThread&) = delete;
    WalkerThread& operator=(const WalkerThread&) = delete;
    void Stop() {
        if (thread_.joinable()) {
            queue_.Stop();
            thread_.join();
        }
    }

  private:
    static std::thread Start(const WalkPlan& plan, RowQueue& queue) {
        try {
            return std::thread([plan, &queue] {
                // Named so profiles and debuggers tell the walk from the writer.
                pthread_setname_np(pthread_self(), "kolve-walk");
                WalkRows(plan, queue);
            });
        } catch (const std::system_error& e) {
            throw std::runtime_error(std::string("the walk's thread cannot start: ") + e.what());
        }
    }

    RowQueue& queue_;
    std::thread thread_;
};

}  // namespace DUVEzo
