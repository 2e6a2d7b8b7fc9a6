#include "RowPipeline.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace DUVEzo {
namespace {

// Entries and rows per chunk: a hand-over costs a lock and a wake-up, so a
// chunk carries thousands, yet few enough that the writer starts soon.
constexpr std::uint64_t kChunkEntries = 4096;
constexpr std::size_t kChunkRows = 4096;
// A chunk's text past this is not kept for the next walk: about four times
// that of a chunk of usual rows.
constexpr std::size_t kMostKeptText = 2 * 1024 * 1024;

}  // namespace

void RowChunk::AddRow(const RowValues& row, std::uint64_t nextOffset) {
    std::size_t at = ends.empty() ? 0 : ends.back();
    std::size_t size = at;
    for (std::size_t i = 0; i < columns; ++i) {
        size += row.Values[i].size();
    }
    // The text is room that only grows, checked once a row: each value is
    // copied where it goes.
    if (size > text.size()) {
        text.resize(std::max(size, 2 * text.size()));
    }
    char* out = text.data();
    for (std::size_t i = 0; i < columns; ++i) {
        const std::string_view value = row.Values[i];
        if (!value.empty()) {
            std::memcpy(out + at, value.data(), value.size());
        }
        at += value.size();
        ends.push_back(static_cast<std::uint32_t>(at));
    }
    nextOffsets.push_back(nextOffset);
}

void RowChunk::Clear() {
    ends.clear();
    nextOffsets.clear();
    digests.clear();
    entries = 0;
    position = 0;
    last = false;
    code = UsageLogReader::kEndOfLog;
    walkEnd = 0;
    failure = nullptr;
}

RowChunk RowQueue::TakeEmpty() {
    std::lock_guard lock(mutex_);
    if (empty_.empty()) {
        return {};
    }
    RowChunk chunk = std::move(empty_.back());
    empty_.pop_back();
    return chunk;
}

bool RowQueue::Push(RowChunk chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopped_ || full_.size() < capacity_; });
    if (stopped_) {
        return false;
    }
    queuedRows_ += chunk.Rows();
    lastQueued_ = lastQueued_ || chunk.last;
    full_.push_back(std::move(chunk));
    changed_.notify_all();
    return true;
}

bool RowQueue::Stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

RowChunk RowQueue::Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !full_.empty(); });
    RowChunk chunk = std::move(full_.front());
    full_.pop_front();
    queuedRows_ -= chunk.Rows();
    changed_.notify_all();
    return chunk;
}

void RowQueue::Recycle(RowChunk chunk) {
    chunk.Clear();
    std::lock_guard lock(mutex_);
    empty_.push_back(std::move(chunk));
}

void RowQueue::WaitForRows(std::size_t rows) {
    std::unique_lock lock(mutex_);
    // A full queue of chunks with few rows (a log of which few entries are
    // kept) is as far as the walker can go ahead.
    changed_.wait(lock,
                  [&] { return lastQueued_ || queuedRows_ >= rows || full_.size() >= capacity_; });
}

void RowQueue::Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

std::vector<RowChunk> RowQueue::TakeChunks() {
    std::lock_guard lock(mutex_);
    for (RowChunk& chunk : full_) {
        chunk.Clear();
        empty_.push_back(std::move(chunk));
    }
    full_.clear();
    queuedRows_ = 0;
    std::erase_if(empty_, [](const RowChunk& chunk) { return chunk.text.size() > kMostKeptText; });
    return std::move(empty_);
}

void WalkRows(const WalkPlan& plan, RowQueue& queue) {
    UsageLogReader& reader = plan.reader;
    RowChunk chunk = queue.TakeEmpty();
    chunk.columns = plan.columns;
    std::uint64_t entries = 0;
    // The reader's hash of the bytes before an offset a commit may record.
    auto digestAt = [&](std::uint64_t offset) {
        // Where the hash stopped short (the file was cut under the walk)
        // there is no digest; the writer then hashes the file itself and
        // reports the failure.
        if (!plan.digests) {
            return;
        }
        if (const std::optional<std::uint64_t> digest = reader.DigestAt(offset)) {
            chunk.digests.push_back({offset, *digest});
        }
    };
    try {
        UsageLogEntryView entry;
        EntryDecoder decoder;
        std::uint64_t lastRowEnd = 0;
        std::uint64_t chunkStart = 0;
        std::size_t chunkRows = 0;
        // Rows until the next batch's end.
        std::size_t batchLeft = plan.batchRows;
        for (;;) {
            const std::uint64_t entryStart = reader.Position();
            const std::int32_t next = reader.NextEntry(entry);
            if (next != UsageLogReader::kEntry) {
                chunk.code = next;
                chunk.walkEnd = entryStart;
                break;
            }
            ++entries;
            if (const RowValues* row = plan.filter.Test(decoder.Decode(entry))) {
                lastRowEnd = reader.Position();
                chunk.AddRow(*row, lastRowEnd);
                ++chunkRows;
                if (--batchLeft == 0) {
                    batchLeft = plan.batchRows;
                    digestAt(lastRowEnd);
                } else if (plan.digests) {
                    // For the last batch's commit, should this be the last row.
                    reader.KeepDigestAt(lastRowEnd);
                }
            }
            if (entries - chunkStart >= kChunkEntries || chunkRows >= kChunkRows) {
                chunk.entries = entries;
                chunk.position = reader.Position();
                if (!queue.Push(std::move(chunk))) {
                    return;
                }
                chunk = queue.TakeEmpty();
                chunk.columns = plan.columns;
                chunkStart = entries;
                chunkRows = 0;
            }
        }
        if (batchLeft != plan.batchRows) {
            digestAt(lastRowEnd);
        }
        // The last whole entry's end: stray bytes after it (a tail that may be
        // an entry still being written) are not walked past.
        digestAt(chunk.walkEnd);
    } catch (...) {
        chunk.failure = std::current_exception();
    }
    chunk.entries = entries;
    chunk.position = reader.Position();
    chunk.last = true;
    queue.Push(std::move(chunk));
}

}  // namespace DUVEzo
