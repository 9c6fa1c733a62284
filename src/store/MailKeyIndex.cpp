#include "store/MailKeyIndex.h"

#include <cstring>

#include "platform/Sync.h"
#include "store/Item.h"
#include "store/ItemArray.h"

uint64_t CMailKeyIndex::Packed(const char* key, size_t length) {
  if (length == 0 || length > sizeof(uint64_t) || std::memchr(key, '\0', length)) return 0;
  uint64_t packed = 0;
  for (size_t i = 0; i < length; ++i) packed |= uint64_t{static_cast<uint8_t>(key[i])} << (8 * i);
  return packed;
}

CMailKeyIndex::Slot* CMailKeyIndex::Find(uint64_t key) {
  const size_t mask = slots_.size() - 1;
  size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[at].key != 0 && slots_[at].key != key) at = (at + 1) & mask;
  return &slots_[at];
}

void CMailKeyIndex::Build(const std::vector<CItemArray*>& folders) {
  folders_ = folders;
  size_t entries = 0;
  for (CItemArray* list : folders)
    if (list) entries += static_cast<size_t>(list->GetCount());
  size_t size = 16;
  while (size < 2 * entries + 2) size *= 2;
  slots_.assign(size, Slot{});
  static_assert(ITEM_KEY_SIZE - 1 == sizeof(uint64_t));
  for (size_t f = 0; f < folders.size(); ++f) {
    CItemArray* list = folders[f];
    if (!list) continue;
    qv::CriticalSectionLock lock(list->m_csItems);
    const int count = list->GetCount();
    for (int i = 1; i < count; ++i) {
      const CItem* item = list->GetAt(i);
      if (!item) continue;
      const uint64_t key = Packed(item->m_szKey, strnlen(item->m_szKey, sizeof item->m_szKey));
      if (key == 0) continue;
      Slot* slot = Find(key);
      if (slot->key == 0) {
        *slot = {key, static_cast<int32_t>(f), i};
      } else if (slot->folder == static_cast<int32_t>(f)) {
        slot->index = i;  // the last entry of its folder; an earlier folder keeps its own
      }
    }
  }
  built_ = true;
}

void CMailKeyIndex::Clear() {
  folders_.clear();
  slots_.clear();
  marked_.clear();
  built_ = false;
}

bool CMailKeyIndex::FlagListed(const std::string& key) {
  const uint64_t packed = Packed(key.data(), key.size());
  if (packed == 0 || slots_.empty()) return false;
  const Slot* slot = Find(packed);
  if (slot->key == 0) return false;
  CItemArray* list = folders_[static_cast<size_t>(slot->folder)];
  list->SetFlagBits(slot->index, ITEM_LISTED, ITEM_LISTED);
  marked_.emplace_back(list, slot->index);
  return true;
}

void CMailKeyIndex::ClearMarks() {
  for (const auto& [list, index] : marked_) list->SetFlagBits(index, 0, ITEM_LISTED);
  marked_.clear();
}
