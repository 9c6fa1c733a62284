// The forum list files (the user's list the patrol writes from the host's
// forum directory, and the list shipped beside the program): reading one
// into entries, choosing which of the two to read, and the list page's
// filter and sort over the entries. CP932 bytes throughout; no Qt.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvdialogs {

// An entry of a list. Its texts are views: of the bytes of the reading that
// gave it (ForumListRead::text), valid as long as that reading holds them.
struct ForumEntry {
  std::string_view shortName;  // 1 to 8 bytes of 0-9 and A-Z
  std::string_view name;
  std::string_view kind;
  std::string_view description;  // the description lines joined without breaks
};

struct ForumListRead {
  enum class Status { kOk, kOpenFailed, kMalformed };
  Status status = Status::kOk;
  // On kMalformed the entries before the bad one.
  std::vector<ForumEntry> entries;
  // The bytes of the entries' texts, one block for the whole list (moving the
  // reading keeps the views valid).
  std::unique_ptr<char[]> text;
};

// Lines are read with at most this many bytes; a longer line is taken as several.
inline constexpr size_t kForumListLineBytes = 4998;
// The widths of the bracketed text and of the name on an entry line.
inline constexpr size_t kForumBracketBytes = 79;
inline constexpr size_t kForumNameBytes = 279;
// A longer short name makes the list malformed.
inline constexpr size_t kForumShortNameBytes = 8;

// The bytes of a list file.
ForumListRead ParseForumList(std::string_view bytes);
// The file read whole in binary; kOpenFailed when it cannot be opened or read
// (a folder, no permission, missing).
ForumListRead ReadForumListFile(const std::string& path);

// The user's list when it exists and is not older than the shipped list (or
// the shipped list does not exist), else the shipped list.
std::string ChooseForumListFile(const std::string& userPath, const std::string& shippedPath);

// Whether the filter (typed text, CP932) occurs in the entry's name or short
// name, at a character start, ASCII letters without case. An empty filter
// matches every entry.
bool ForumMatchesFilter(const ForumEntry& entry, std::string_view filter);

// What the list page refills from: the entries' names in one block for the
// filter's single pass, and each column's sort order, made once per reading.
// The entries must outlive it unchanged.
class ForumListIndex {
 public:
  explicit ForumListIndex(const std::vector<ForumEntry>& entries);

  // The indexes of the entries the filter shows (ForumMatchesFilter),
  // ascending by the bytes of a column's text (0 name, 1 short name, 2 kind);
  // ties keep file order.
  std::vector<int> Filter(std::string_view filter, int sortColumn) const;

 private:
  const std::vector<int>& Order(int column) const;

  const std::vector<ForumEntry>* entries_;
  std::string block_;           // name LF short name LF, entry after entry
  std::vector<size_t> starts_;  // each entry's offset in block_, then block_'s size
  mutable std::vector<int> orders_[3];
};

// ForumListIndex(entries).Filter(filter, sortColumn).
std::vector<int> FilterForumList(const std::vector<ForumEntry>& entries, std::string_view filter, int sortColumn);

// The description the list page shows for an entry: its own, or
// name + "  (" + short name + ")" when it has none.
std::string ForumDescriptionText(const ForumEntry& entry);

}  // namespace qvdialogs
