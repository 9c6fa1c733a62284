// The collection and counted-value forms shared by the store's archived
// records and the user archive: owned object arrays and lists, string lists,
// and skipping what a newer writer appended. Every count is checked against
// the bytes left before anything is read or allocated; a null object or a
// back-reference inside an owned collection is a load error.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"

namespace qvstore {

// Throws an ArchiveError with the generic cause.
[[noreturn]] void BadArchive(const char* what);

// Passes over n counted 32-bit values.
inline void SkipIntegers(qv::CArchive& ar, uint64_t n) { ar.Skip(n * 4); }
// Passes over n counted strings (each at least one byte).
void SkipStrings(qv::CArchive& ar, uint64_t n);

// One object of class T that the collection owns: never null, never a
// reference to an earlier object.
template <typename T>
std::unique_ptr<T> ReadOwnedObject(qv::CArchive& ar) {
  std::unique_ptr<qv::CObject> obj = ar.ReadObject(T::RuntimeClass());
  if (!obj) BadArchive("null object in an owned collection");
  return std::unique_ptr<T>(static_cast<T*>(obj.release()));
}

// Object array / object list form: the count, then each object.
template <typename Container>
void WriteObjects(qv::CArchive& ar, const Container& items) {
  ar.WriteCount(static_cast<uint32_t>(items.size()));
  for (const auto& item : items) ar.WriteObject(item.get());
}

template <typename T, typename Container>
void ReadObjects(qv::CArchive& ar, Container* items) {
  items->clear();
  const uint32_t n = ar.ReadCount();
  ar.Require(static_cast<uint64_t>(n) * 2);  // each object takes at least a tag
  for (uint32_t i = 0; i < n; ++i) items->push_back(ReadOwnedObject<T>(ar));
}

// String list form: the count, then each string.
template <typename Container>
void WriteStrings(qv::CArchive& ar, const Container& strings) {
  ar.WriteCount(static_cast<uint32_t>(strings.size()));
  for (const std::string& s : strings) ar.WriteString(s);
}

template <typename Container>
void ReadStrings(qv::CArchive& ar, Container* strings) {
  strings->clear();
  const uint32_t n = ar.ReadCount();
  ar.Require(n);
  for (uint32_t i = 0; i < n; ++i) strings->push_back(ar.ReadString());
}

}  // namespace qvstore
