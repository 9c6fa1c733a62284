// A forum's announcements and its bulletin board: the title lists into the
// place's list of articles, and the reserved articles read with one range
// command. The host is moved by the navigator; the reading only runs while
// the host stands at the list the title step of the same place reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Win32Types.h"

class CItem;
class CItemArray;
class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

inline constexpr UINT IDS_BOARD_NUMBERS_REFUSED = 64230;  // "掲示板 '%1' は記事番号を受け付けませんでした"

// The articles of one list known by title and date, gathered once per
// title list, so that each listed line is found without a walk of the list.
class CArticleTitles {
 public:
  enum Outcome { Failed, Added, Renumbered, Known };
  explicit CArticleTitles(CItemArray* list);
  // A listed article: appended at the top (kind, extra -1, the patrol
  // number; the poster's ID when withId), or the known one given the
  // listed number. *index is the entry's index.
  Outcome Store(int number, FILETIME time, const std::string& title, const std::string& id, bool withId, int patrol,
                int* index);

 private:
  // The latest message entry known by the title (in its stored form) and
  // time, or -1.
  int Find(uint64_t hash, const char* title, uint64_t ticks) const;
  void Insert(uint64_t hash, int index);

  CItemArray* list_;
  // The list's message entries by a hash of their key, in open addressing
  // (at most half full); a look-up compares the entries' own titles and
  // times, so that keys of one hash never stand for each other.
  struct Slot {
    uint64_t hash = 0;
    int index = -1;
  };
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

class CForumBoards {
 public:
  // The most reserved articles one range command reads; the rest wait for
  // the next patrol.
  static constexpr int kMaxCollected = 512;

  CForumBoards(CPatrolSession& session, PatrolDocument& document);

  // Each answers the navigator's non-zero result, else 0.
  int ReadNoticeTitles(CItemRecord* record);
  int ReadBoardTitles(CItemRecord* record);
  int ReadReservedNotices(CItemRecord* record);
  int ReadReservedBoardArticles(CItemRecord* record);

 private:
  // Title lines until "＞" into the place's list.
  void StoreTitles(CItem* place, bool board, int titleColumn);
  void ReadReserved(CItemRecord* record, bool board);

  CPatrolSession& s_;
  PatrolDocument& doc_;
};
