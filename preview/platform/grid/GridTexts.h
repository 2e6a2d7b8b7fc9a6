// The texts of one grid. A cell holds a 4-byte id into this table rather
// than a string of its own: a report repeats its sites, lists, users and
// dates row after row, and a string shared by many cells is held once, with
// a count of the cells that show it. Equal texts of separate strings get
// separate entries: the characters are never hashed.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace KOLVEPreview::grid {

class GridTexts {
  public:
    using Id = std::uint32_t;
    static constexpr Id kEmpty = 0;  // no text; never counted

    GridTexts() = default;
    GridTexts(const GridTexts&) = default;
    GridTexts& operator=(const GridTexts&) = default;
    GridTexts(GridTexts&& other) noexcept;
    GridTexts& operator=(GridTexts&& other) noexcept;

    // One more cell showing `text`: the id of the same string already held,
    // or of a new entry. Raises std::bad_alloc with nothing changed.
    Id Add(const QString& text);
    // One cell fewer showing the text; the last one lets it go.
    void Release(Id id) noexcept;
    const QString& At(Id id) const { return texts_[id - 1]; }  // id not kEmpty
    // Every text let go. A small table keeps its room: the page engine
    // refills its working grid page after page.
    void Clear() noexcept;
    // One past the highest id handed out: the size of a table by id.
    std::size_t IdLimit() const { return texts_.size() + 1; }

  private:
    std::size_t Find(const QString& text) const;
    void Grow();
    void Unlink(Id id) noexcept;

    // By id less one. A free entry's use count links to the next free entry.
    std::vector<QString> texts_;
    std::vector<std::uint32_t> uses_;
    Id freeHead_ = kEmpty;
    std::size_t live_ = 0;
    // Ids by the hash of their text, kEmpty for a free slot: open
    // addressing, linear probing, at most half full.
    std::vector<Id> slots_;
};

}  // namespace KOLVEPreview::grid
