// The host keys of the mail folders' entries, gathered once for one mail
// listing so that each listed key is one look-up and not a walk over every
// folder: for each key the first folder (in the order given, the tree's)
// that holds it and the last entry there with it, as a search from the end
// of each folder in turn would find. Valid while the folders' entries keep
// their indices and keys (the lists held open for the run).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/OpenIndex.h"

class CItemArray;

class CMailKeyIndex {
 public:
  void Build(const std::vector<CItemArray*>& folders);
  void Clear();
  bool IsBuilt() const { return built_; }
  // The entry with that key gets ITEM_LISTED; false when no folder has it.
  bool FlagListed(const std::string& key);
  // A listing cut short leaves no ITEM_LISTED of its own behind: the marks
  // FlagListed set go again (the sweep after a whole listing clears them).
  void ClearMarks();

 private:
  // A key of at most 8 bytes and no NUL as one number (its bytes in order,
  // zeros after), which no other such key shares; 0 for any other.
  static uint64_t Packed(const char* key, size_t length);
  // The packed keys to their folder (in folders_, the high half) and entry.
  static uint64_t Place(size_t folder, int index) { return (uint64_t{folder} << 32) | static_cast<uint32_t>(index); }
  std::vector<CItemArray*> folders_;
  OpenIndex<uint64_t, uint64_t, UINT64_MAX> keys_;
  std::vector<std::pair<CItemArray*, int>> marked_;
  bool built_ = false;
};
