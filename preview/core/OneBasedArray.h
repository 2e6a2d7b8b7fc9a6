// A resizable array indexed from 1, like the page table and the band arrays:
// resizing keeps the records that still fit; reading outside 1..Count() is a
// subscript error (9).
#pragma once

#include <vector>

#include "core/Contracts.h"

namespace KOLVEPreview {

template <class T>
class OneBasedArray {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }

    // Holds exactly `count` records afterwards; earlier ones are kept.
    void Resize(int count) { items_.resize(count < 0 ? 0 : static_cast<size_t>(count)); }
    void Clear() { items_.clear(); }
    void Reserve(int count) { items_.reserve(count < 0 ? 0 : static_cast<size_t>(count)); }

    T& operator()(int index) { return items_[Checked(index)]; }
    const T& operator()(int index) const { return items_[Checked(index)]; }

    const std::vector<T>& Items() const { return items_; }

  private:
    size_t Checked(int index) const {
        if (index < 1 || index > Count()) {
            throw PlatformError(kErrSubscriptOutOfRange, "Subscript out of range");
        }
        return static_cast<size_t>(index - 1);
    }
    std::vector<T> items_;
};

}  // namespace KOLVEPreview
