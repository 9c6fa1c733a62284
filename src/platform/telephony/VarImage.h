// Builds the answer of a variable-size structure in memory (fixed part, then
// the strings and arrays it points to) and copies it into the caller's block
// by the sized-buffer rule: all of it when it fits, else only the fixed part
// as it stood before the variable parts were added, with neededSize telling
// how much to allocate. It does not know any one structure's fields.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/telephony/TelephonyApi.h"

namespace qv {

template <class T>
class VarImage {
 public:
  VarImage() : bytes_(sizeof(T), 0) {}

  T& head() { return *reinterpret_cast<T*>(bytes_.data()); }
  template <class E>
  E* At(DWORD offset) {
    return reinterpret_cast<E*>(bytes_.data() + offset);
  }

  // Keeps the fixed part as it is now: what a too-small block receives.
  void FreezeFixedPart() { std::memcpy(&fixed_, bytes_.data(), sizeof(T)); }

  // Appends bytes (aligned to align) and gives their offset.
  DWORD Append(const void* data, size_t size, size_t align = 1) {
    while (bytes_.size() % align) bytes_.push_back(0);
    DWORD offset = static_cast<DWORD>(bytes_.size());
    bytes_.resize(bytes_.size() + size);
    if (size && data) std::memcpy(bytes_.data() + offset, data, size);
    return offset;
  }
  // A string with its NUL; size and offset go to the two fields of head().
  void AppendString(const std::string& s, DWORD T::*size, DWORD T::*offset) {
    DWORD at = Append(s.c_str(), s.size() + 1);
    head().*offset = at;
    head().*size = static_cast<DWORD>(s.size() + 1);
  }

  DWORD size() const { return static_cast<DWORD>(bytes_.size()); }

  // 0, or LINEERR_STRUCTURETOOSMALL / LINEERR_INVALPOINTER.
  LONG CopyTo(T* dest) const {
    if (!dest) return LINEERR_INVALPOINTER;
    DWORD total = dest->totalSize;
    if (total < sizeof(T)) return LINEERR_STRUCTURETOOSMALL;
    DWORD needed = size();
    if (total >= needed) {
      std::memcpy(dest, bytes_.data(), needed);
      dest->usedSize = needed;
    } else {
      std::memcpy(dest, &fixed_, sizeof(T));
      dest->usedSize = sizeof(T);
    }
    dest->totalSize = total;
    dest->neededSize = needed;
    return 0;
  }

  bool Fits(const T* dest) const { return dest && dest->totalSize >= size(); }

 private:
  std::vector<char> bytes_;
  T fixed_{};
};

}  // namespace qv
