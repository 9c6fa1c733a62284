/*
 * Keeps the entry being shown at the end of the back list, so going back needs a second entry
 * there. Entries are tried through the caller's callback, and the navigating mark keeps loads it
 * causes from being recorded.
 */
#include "shell/core/BrowserHistory.h"

void CBrowserHistory::Record(int loadedIndex, const CHistoryEntry& entry) {
  if (navigating_ || loadedIndex == 0) return;
  if (back_.empty() || !(back_.back() == entry)) back_.push_back(entry);
  forward_.clear();
}

bool CBrowserHistory::GoToHistoryEntry(const CHistoryEntry& entry, const Apply& apply) {
  navigating_ = true;
  const bool shown = apply && apply(entry);
  navigating_ = false;
  return shown;
}

bool CBrowserHistory::GoBack(const Apply& apply) {
  if (back_.empty()) return false;
  forward_.push_back(back_.back());
  back_.pop_back();
  while (!back_.empty()) {
    // Applying may not touch the lists (navigating), so the copy stays valid.
    const CHistoryEntry entry = back_.back();
    if (GoToHistoryEntry(entry, apply)) return true;
    back_.pop_back();
  }
  return false;
}

bool CBrowserHistory::GoForward(const Apply& apply) {
  // The back list grows only after a successful showing; failed entries end up in neither list.
  while (!forward_.empty()) {
    const CHistoryEntry entry = forward_.back();
    forward_.pop_back();
    if (GoToHistoryEntry(entry, apply)) {
      back_.push_back(entry);
      return true;
    }
  }
  return false;
}
