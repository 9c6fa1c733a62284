// The host keys of the mail folders' entries, gathered once for one mail
// listing so that each listed key is one look-up and not a walk over every
// folder: for each key the first folder (in the order given, the tree's)
// that holds it and the last entry there with it, as a search from the end
// of each folder in turn would find. Valid while the folders' entries keep
// their indices and keys (the lists held open for the run).
#pragma once

#include <string>
#include <unordered_map>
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
  std::unordered_map<std::string, std::pair<CItemArray*, int>> keys_;
  std::vector<std::pair<CItemArray*, int>> marked_;
  bool built_ = false;
};
