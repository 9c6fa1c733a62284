// Fetching the host's forum directory into the user's forum-list file: the
// category menu, then every category's entries page by page, written with
// the bytes the host sent. The file is written under a temporary name in
// the user folder and takes the list's name only once the whole directory
// was read, so that an interrupted fetch keeps the old list.
#pragma once

#include <string>

class CPatrolSession;
struct CItemRecord;

class CForumListFetch {
 public:
  static constexpr const char* kDefaultName = "FORUM.USR";
  // Categories read from the menu; the rest of a longer menu is passed over.
  static constexpr int kMaxCategories = 999;
  // Pages of one category ("more>" and "next>" together).
  static constexpr int kMaxPages = 10000;

  explicit CForumListFetch(CPatrolSession& session);

  // Nothing when a result code is set. ROOT_FETCH_FORUM_LIST of the root
  // (record's place, else tree index 0) is cleared only when the whole list
  // was read and written. Returns the result code.
  int FetchForumList(CItemRecord* record);

  // The `ForumList` value of the Settings section when it is a bare file
  // name, else "FORUM.USR".
  static std::string ListFileName();

 private:
  CPatrolSession& s_;
};
