// The back and forward history of one browser window: which place and entry
// were shown, in order. It only keeps the lists; applying an entry (finding
// the place and the entry again) is the caller's, through a callback.
#pragma once

#include <functional>
#include <vector>

struct CHistoryEntry {
  int m_nPlaceId = 0;   // the place item's unique id
  int m_nEntryId = -1;  // the entry's unique id, -1 without one
  bool operator==(const CHistoryEntry&) const = default;
};

class CBrowserHistory {
 public:
  // Shows an entry again; false when its place or entry no longer exists.
  using Apply = std::function<bool(const CHistoryEntry&)>;

  // After a load of entry `loadedIndex`: nothing while navigating or for the
  // list root (index 0); a repeat of the last back entry is not added again.
  // The forward list is emptied either way.
  void Record(int loadedIndex, const CHistoryEntry& entry);
  // Applies one entry with the navigating mark set.
  bool GoToHistoryEntry(const CHistoryEntry& entry, const Apply& apply);
  // Back: the shown entry moves to the forward list, then the newest entry
  // that can still be shown is shown; the ones that cannot are dropped.
  bool GoBack(const Apply& apply);
  // Forward: the newest forward entry that can still be shown; dropped ones are gone.
  bool GoForward(const Apply& apply);

  bool CanGoBack() const { return back_.size() > 1; }
  bool CanGoForward() const { return !forward_.empty(); }
  bool IsNavigating() const { return navigating_; }
  const std::vector<CHistoryEntry>& Back() const { return back_; }
  const std::vector<CHistoryEntry>& Forward() const { return forward_; }

 private:
  std::vector<CHistoryEntry> back_;
  std::vector<CHistoryEntry> forward_;
  bool navigating_ = false;
};
