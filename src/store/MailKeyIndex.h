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
  // Open addressing over the packed keys, at most half full.
  struct Slot {
    uint64_t key = 0;     // 0: free
    int32_t folder = -1;  // in folders_
    int32_t index = -1;
  };
  Slot* Find(uint64_t key);
  std::vector<CItemArray*> folders_;
  std::vector<Slot> slots_;
  std::vector<std::pair<CItemArray*, int>> marked_;
  bool built_ = false;
};
