#include "store/MailKeyIndex.h"

#include "store/Item.h"
#include "store/ItemArray.h"

void CMailKeyIndex::Build(const std::vector<CItemArray*>& folders) {
  keys_.clear();
  for (CItemArray* list : folders) {
    if (!list) continue;
    std::unordered_map<std::string, int> last;
    const int count = list->GetCount();
    last.reserve(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i) {
      std::string key = list->GetKey(i);
      if (!key.empty()) last[std::move(key)] = i;
    }
    for (auto& [key, index] : last) keys_.emplace(key, std::make_pair(list, index));  // the first folder wins
  }
  built_ = true;
}

void CMailKeyIndex::Clear() {
  keys_.clear();
  marked_.clear();
  built_ = false;
}

bool CMailKeyIndex::FlagListed(const std::string& key) {
  const auto it = keys_.find(key);
  if (it == keys_.end()) return false;
  it->second.first->SetFlagBits(it->second.second, ITEM_LISTED, ITEM_LISTED);
  marked_.push_back(it->second);
  return true;
}

void CMailKeyIndex::ClearMarks() {
  for (const auto& [list, index] : marked_) list->SetFlagBits(index, 0, ITEM_LISTED);
  marked_.clear();
}
