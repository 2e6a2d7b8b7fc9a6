#include "platform/grid/GridTexts.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace KOLVEPreview::grid {

namespace {

constexpr std::size_t kMinSlots = 64;
constexpr std::size_t kKeptOnClear = 4096;  // entries a cleared table keeps room for

std::uint32_t HashOf(const QString& text) {
    const size_t h = qHash(text, 0);
    return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
}

bool SameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

}  // namespace

GridTexts::GridTexts(GridTexts&& other) noexcept {
    *this = std::move(other);
}

GridTexts& GridTexts::operator=(GridTexts&& other) noexcept {
    if (this != &other) {
        texts_.swap(other.texts_);
        uses_.swap(other.uses_);
        hashes_.swap(other.hashes_);
        slots_.swap(other.slots_);
        std::swap(freeHead_, other.freeHead_);
        std::swap(live_, other.live_);
        other.Clear();
    }
    return *this;
}

std::size_t GridTexts::Find(const QString& text, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != kEmpty) {
        const std::size_t i = slots_[at] - 1;
        if (hashes_[i] == hash && SameText(texts_[i], text)) {
            return at;
        }
        at = (at + 1) & mask;
    }
    return at;
}

// Room for one more text in every table; strong: a failed allocation leaves
// the table as it was.
void GridTexts::Grow() {
    if ((live_ + 1) * 2 > slots_.size()) {
        std::vector<Id> grown(std::max(kMinSlots, slots_.size() * 2), kEmpty);
        const std::size_t mask = grown.size() - 1;
        for (const Id id : slots_) {
            if (id != kEmpty) {
                std::size_t at = hashes_[id - 1] & mask;
                while (grown[at] != kEmpty) {
                    at = (at + 1) & mask;
                }
                grown[at] = id;
            }
        }
        slots_.swap(grown);
    }
    if (freeHead_ == kEmpty && texts_.size() == texts_.capacity()) {
        const std::size_t room = std::max<std::size_t>(16, texts_.size() * 2);
        texts_.reserve(room);
        uses_.reserve(room);
        hashes_.reserve(room);
    }
}

GridTexts::Id GridTexts::Add(const QString& text) {
    if (text.isEmpty()) {
        return kEmpty;
    }
    const std::uint32_t hash = HashOf(text);
    if (!slots_.empty()) {
        const std::size_t at = Find(text, hash);
        if (slots_[at] != kEmpty) {
            ++uses_[slots_[at] - 1];
            return slots_[at];
        }
    }
    Grow();
    Id id = freeHead_;
    if (id != kEmpty) {
        freeHead_ = hashes_[id - 1];
        texts_[id - 1] = text;
    } else {
        if (texts_.size() >= std::numeric_limits<Id>::max() - 2) {
            throw std::bad_alloc();  // ids are 32 bits; the last is the grid's own
        }
        texts_.push_back(text);  // room reserved: none of these allocate
        uses_.push_back(0);
        hashes_.push_back(0);
        id = static_cast<Id>(texts_.size());
    }
    uses_[id - 1] = 1;
    hashes_[id - 1] = hash;
    slots_[Find(text, hash)] = id;
    ++live_;
    return id;
}

// Takes the id out of the slots, moving later entries of its probe run back
// so that no search stops short.
void GridTexts::Unlink(Id id) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = hashes_[id - 1] & mask;
    while (slots_[hole] != id) {
        hole = (hole + 1) & mask;
    }
    std::size_t next = hole;
    for (;;) {
        next = (next + 1) & mask;
        const Id moving = slots_[next];
        if (moving == kEmpty) {
            break;
        }
        const std::size_t home = hashes_[moving - 1] & mask;
        // Moves back unless its home lies cyclically in (hole, next].
        const bool stays =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!stays) {
            slots_[hole] = moving;
            hole = next;
        }
    }
    slots_[hole] = kEmpty;
}

void GridTexts::Release(Id id) noexcept {
    if (id == kEmpty || id > texts_.size() || --uses_[id - 1] != 0) {
        return;
    }
    Unlink(id);
    texts_[id - 1] = QString();
    hashes_[id - 1] = freeHead_;
    freeHead_ = id;
    --live_;
}

void GridTexts::Clear() noexcept {
    if (texts_.capacity() > kKeptOnClear) {
        std::vector<QString>().swap(texts_);
        std::vector<std::uint32_t>().swap(uses_);
        std::vector<std::uint32_t>().swap(hashes_);
        std::vector<Id>().swap(slots_);
    } else {
        texts_.clear();
        uses_.clear();
        hashes_.clear();
        std::fill(slots_.begin(), slots_.end(), kEmpty);
    }
    freeHead_ = kEmpty;
    live_ = 0;
}

}  // namespace KOLVEPreview::grid
