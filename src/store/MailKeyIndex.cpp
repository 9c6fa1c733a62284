/*
 * Turns each entry's key into one integer and maps it to a folder and entry number, so that
 * flagging a listed mail needs no search. Build fills the map, FlagListed reads it and records
 * each mark it sets, and ClearMarks uses that record to take the marks off again.
 */
#include "store/MailKeyIndex.h"

#include <cstring>

#include "platform/Sync.h"
#include "store/Item.h"
#include "store/ItemArray.h"

uint64_t CMailKeyIndex::Packed(const char* key, size_t length) {
  // 0 can stand for "no key" because a key without NUL bytes never packs to 0; "AB" packs to
  // 0x4241.
  if (length == 0 || length > sizeof(uint64_t) || std::memchr(key, '\0', length)) return 0;
  uint64_t packed = 0;
  for (size_t i = 0; i < length; ++i) packed |= uint64_t{static_cast<uint8_t>(key[i])} << (8 * i);
  return packed;
}

void CMailKeyIndex::Build(const std::vector<CItemArray*>& folders) {
  folders_ = folders;
  size_t entries = 0;
  for (CItemArray* list : folders)
    if (list) entries += static_cast<size_t>(list->GetCount());
  keys_.Reset(entries);
  static_assert(ITEM_KEY_SIZE - 1 == sizeof(uint64_t));
  for (size_t f = 0; f < folders.size(); ++f) {
    CItemArray* list = folders[f];
    if (!list) continue;
    qv::CriticalSectionLock lock(list->m_csItems);
    const int count = list->GetCount();
    // Entry 0 is the list's head record, not a mail.
    for (int i = 1; i < count; ++i) {
      const CItem* item = list->GetAt(i);
      if (!item) continue;
      const uint64_t key = Packed(item->m_szKey, strnlen(item->m_szKey, sizeof item->m_szKey));
      if (key == 0) continue;
      // With a key at entries 3 and 7 of folder 0 and entry 4 of folder 1, the place ends as
      // folder 0, entry 7.
      uint64_t* place = keys_.Find(key);
      if (!place) keys_.Insert(key, Place(f, i));
      else if (*place >> 32 == f)
        *place = Place(f, i);  // the last entry of its folder; an earlier folder keeps its own
    }
  }
  built_ = true;
}

// Drops the record of marks but leaves the flags set, so a listing cut short needs ClearMarks
// first.
void CMailKeyIndex::Clear() {
  folders_.clear();
  keys_.Reset(0);
  marked_.clear();
  built_ = false;
}

bool CMailKeyIndex::FlagListed(const std::string& key) {
  const uint64_t packed = Packed(key.data(), key.size());
  const uint64_t* place = packed ? keys_.Find(packed) : nullptr;
  if (!place) return false;
  CItemArray* list = folders_[static_cast<size_t>(*place >> 32)];
  const int index = static_cast<int>(static_cast<uint32_t>(*place));
  list->SetFlagBits(index, ITEM_LISTED, ITEM_LISTED);
  marked_.emplace_back(list, index);
  return true;
}

void CMailKeyIndex::ClearMarks() {
  for (const auto& [list, index] : marked_) list->SetFlagBits(index, 0, ITEM_LISTED);
  marked_.clear();
}
