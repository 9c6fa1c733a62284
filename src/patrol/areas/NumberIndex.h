// Message and file numbers to entry indices for one listing, in open
// addressing (at most 70 % full): a listing looks up every line's number
// without a node per entry.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class NumberIndex {
 public:
  explicit NumberIndex(size_t expected = 0) { Reset(expected); }
  // Empty, with room for expected numbers.
  void Reset(size_t expected) {
    size_t size = 16;
    while (size < expected + expected / 2 + 2) size *= 2;
    slots_.assign(size, Slot{});
    used_ = 0;
  }
  // The index stored for number, or nullptr.
  const int* Find(int number) const {
    const Slot& slot = slots_[At(number)];
    return slot.index != kFree ? &slot.index : nullptr;
  }
  // Stores index for number unless it has one.
  void Insert(int number, int index) { Store(number, index, false); }
  // Stores index for number in place of any it had.
  void Set(int number, int index) { Store(number, index, true); }

 private:
  static constexpr int kFree = INT_MIN;  // no entry index is this low
  struct Slot {
    int number = 0;
    int index = kFree;
  };
  size_t At(int number) const {
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>((uint64_t{static_cast<uint32_t>(number)} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[at].index != kFree && slots_[at].number != number) at = (at + 1) & mask;
    return at;
  }
  void Store(int number, int index, bool replace) {
    if (10 * (used_ + 1) > 7 * slots_.size()) {
      std::vector<Slot> old(slots_.size() * 2);
      old.swap(slots_);
      used_ = 0;
      for (const Slot& slot : old)
        if (slot.index != kFree) Store(slot.number, slot.index, false);
    }
    Slot& slot = slots_[At(number)];
    if (slot.index != kFree) {
      if (replace) slot.index = index;
      return;
    }
    slot = {number, index};
    ++used_;
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};
