#include "platform/grid/GridTexts.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace KOLVEPreview::grid {

namespace {

constexpr std::size_t kMinSlots = 64;
constexpr std::size_t kKeptOnClear = 4096;  // entries a cleared table keeps room for

// Texts are told apart by their strings' data, not their characters: equal
// texts from one source (a reader's pool, another grid) share their data, so
// the page engine's copy of a page into its working grid costs no hashing of
// characters. Shared data cannot change while the table holds it.
std::size_t HashOf(const QString& text) {
    const auto at = reinterpret_cast<std::uintptr_t>(text.constData());
    const std::uint64_t h =
        (at ^ static_cast<std::uint64_t>(text.size()) << 48) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 20);
}

bool SameText(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

}  // namespace

GridTexts::GridTexts(GridTexts&& other) noexcept {
    *this = std::move(other);
}

GridTexts& GridTexts::operator=(GridTexts&& other) noexcept {
    if (this != &other) {
        texts_.swap(other.texts_);
        uses_.swap(other.uses_);
        slots_.swap(other.slots_);
        std::swap(freeHead_, other.freeHead_);
        std::swap(live_, other.live_);
        other.Clear();
    }
    return *this;
}

// The slot holding the text, or the free slot where it would go.
std::size_t GridTexts::Find(const QString& text) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = HashOf(text) & mask;
    while (slots_[at] != kEmpty) {
        if (SameText(texts_[slots_[at] - 1], text)) {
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
                std::size_t at = HashOf(texts_[id - 1]) & mask;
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
    }
}

GridTexts::Id GridTexts::Add(const QString& text) {
    if (text.isEmpty()) {
        return kEmpty;
    }
    Grow();
    const std::size_t at = Find(text);
    if (slots_[at] != kEmpty) {
        const Id id = slots_[at];
        ++uses_[id - 1];
        return id;
    }
    Id id = freeHead_;
    if (id != kEmpty) {
        freeHead_ = uses_[id - 1];
        texts_[id - 1] = text;
    } else {
        if (texts_.size() >= std::numeric_limits<Id>::max() - 2) {
            throw std::bad_alloc();  // ids are 32 bits; the last is the grid's own
        }
        texts_.push_back(text);  // room reserved: neither allocates
        uses_.push_back(0);
        id = static_cast<Id>(texts_.size());
    }
    uses_[id - 1] = 1;
    slots_[at] = id;
    ++live_;
    return id;
}

// Takes the id out of the slots, moving later entries of its probe run back
// so that no search stops short.
void GridTexts::Unlink(Id id) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = HashOf(texts_[id - 1]) & mask;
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
        const std::size_t home = HashOf(texts_[moving - 1]) & mask;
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
    uses_[id - 1] = freeHead_;
    freeHead_ = id;
    --live_;
}

void GridTexts::Clear() noexcept {
    if (texts_.capacity() > kKeptOnClear) {
        std::vector<QString>().swap(texts_);
        std::vector<std::uint32_t>().swap(uses_);
        std::vector<Id>().swap(slots_);
    } else {
        texts_.clear();
        uses_.clear();
        std::fill(slots_.begin(), slots_.end(), kEmpty);
    }
    freeHead_ = kEmpty;
    live_ = 0;
}

}  // namespace KOLVEPreview::grid
