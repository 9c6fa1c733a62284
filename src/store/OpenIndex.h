// Integer keys to values for one listing or look-up run, in open addressing
// (at most 70 % full): every line of a listing is looked up without a node
// per entry. kFree is a value no stored entry has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

template <typename Key, typename Value, Value kFree>
class OpenIndex {
  static_assert(std::is_integral_v<Key> && std::is_integral_v<Value>);

 public:
  explicit OpenIndex(size_t expected = 0) { Reset(expected); }
  // Empty, with room for expected keys.
  void Reset(size_t expected) {
    size_t size = 16;
    shift_ = 60;
    while (size < expected + expected / 2 + 2) {
      size *= 2;
      --shift_;
    }
    slots_.assign(size, Slot{});
    used_ = 0;
  }
  // The value stored for key, or nullptr.
  Value* Find(Key key) {
    Slot& slot = slots_[At(key)];
    return slot.value != kFree ? &slot.value : nullptr;
  }
  const Value* Find(Key key) const { return const_cast<OpenIndex*>(this)->Find(key); }
  // Stores value for key unless it has one.
  void Insert(Key key, Value value) { Store(key, value, false); }
  // Stores value for key in place of any it had.
  void Set(Key key, Value value) { Store(key, value, true); }

 private:
  struct Slot {
    Key key = 0;
    Value value = kFree;
  };
  size_t At(Key key) const {
    // The top bits of the product, which every bit of the key reaches.
    const size_t mask = slots_.size() - 1;
    const uint64_t bits = static_cast<std::make_unsigned_t<Key>>(key);
    size_t at = static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    while (slots_[at].value != kFree && slots_[at].key != key) at = (at + 1) & mask;
    return at;
  }
  void Store(Key key, Value value, bool replace) {
    if (10 * (used_ + 1) > 7 * slots_.size()) {
      std::vector<Slot> old(slots_.size() * 2);
      old.swap(slots_);
      --shift_;
      used_ = 0;
      for (const Slot& slot : old)
        if (slot.value != kFree) Store(slot.key, slot.value, false);
    }
    Slot& slot = slots_[At(key)];
    if (slot.value != kFree) {
      if (replace) slot.value = value;
      return;
    }
    slot = {key, value};
    ++used_;
  }

  std::vector<Slot> slots_;
  unsigned shift_ = 60;  // 64 less the bits of the table's size
  size_t used_ = 0;
};
