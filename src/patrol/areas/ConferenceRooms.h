// The conference rooms of forums and patios and the lists that keep the
// place tree in step with the host: the room list ("MES", or the list a
// patio shows), the library list ("LIB"), and inside a room the titles
// ("RT"/"RM"), the read pointer ("RC"), the common read of the marked rooms
// ("MRE ROOM:"), reserved reads and deletions ("#n", "RD") and posting
// ("SAY"/"COM"). It talks to the host only through the session's waits and
// moves it only through the navigator; it keeps no state between calls.
// Only rooms and libraries numbered 1 to 20 are read, posted to or reported.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

class CItem;
class CItemArray;
class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

inline constexpr UINT IDS_ROOM_DELETE_FAILED = 1140;  // "'%1' は削除できませんでした"
inline constexpr UINT IDS_ROOM_VANISHED = 18317;      // "電子会議 '%1' が見つかりませんでした。..."
inline constexpr UINT IDS_LIBRARY_VANISHED = 18318;  // "ﾗｲﾌﾞﾗﾘ '%1' が見つかりませんでした。..."
inline constexpr UINT IDS_ROOM_POST_REFUSED = 64210;  // "'%1' は投稿できませんでした"
inline constexpr UINT IDS_ROOM_READ_REFUSED = 64211;  // "'%1' は読めませんでした"

class CConferenceRooms {
 public:
  // The highest room or library number that takes part.
  static constexpr int kMaxRoom = 20;
  // Room action bits, compared as whole values.
  static constexpr DWORD kActionRead = 0x10;
  static constexpr DWORD kActionTitles = 0x20;
  static constexpr DWORD kActionTitlesWithComments = 0x40;
  // A library row ended by "\r\n " (the next row begins with a blank).
  static constexpr DWORD kLibraryBlankMark = 0x80;
  // A reserved post without a subject line of its own.
  static constexpr DWORD kPostNoSubject = 0x10;

  CConferenceRooms(CPatrolSession& session, PatrolDocument& document);

  // A conference folder or a patio: the list when wanted, then every room's
  // posts, titles or marks, reservations, and the common read. Always 0.
  int ReadConferenceRooms(CItemRecord* folder);
  // 1 when the list was read (also when a result code stopped it), 0 when
  // the header did not come or the navigator failed.
  BOOL ReadRoomList(CItemRecord* folder, BOOL noNewRooms);
  // 0 for the header, 1 and 2 for the end prompts, or a negative code.
  int WaitRoomListHeader(std::string* captured);
  int WaitLibraryListHeader(std::string* captured);
  // 1 when the end of the list was reached, else 0.
  int ReadLibraryList(CItemRecord* folder);
  void ReadRoomTitles(CItemRecord* room, BOOL withComments);
  void SetReadPointer(CItemRecord* room);
  // marked[n - 1] non-zero for room n.
  void ReadMarkedRooms(CItemRecord* folder, const int marked[kMaxRoom]);
  void DoRoomReservations(CItemRecord* room);
  // 1 when at least one message was posted.
  BOOL PostReservedInRoom(CItemRecord* room);

 private:
  // A room's list held for one step, with the message numbers it holds.
  class OpenRoom;
  int GoTo(CItemRecord* record);
  void GoToIndex(CItemRecord* record, int index);
  bool IsPatio(const CItem* place) const;
  bool InPatio(int treeIndex) const;
  // The room prompts of the room at treeIndex, as line starts ("\nCCS(P)>").
  const char* PromptP(bool patio, bool lineStart) const;
  const char* PromptN(bool patio, bool lineStart) const;
  void ReportVanished(int folder, int kind, UINT id);
  void SetCode(int code);
  void RebuildBegin(int roomIndex, bool* begun);
  void RebuildEnd(int roomIndex, bool* begun);
  // One "#n" read into entry; false when the walk must end.
  bool ReadReserved(OpenRoom& room, int entry, bool patio, bool* bodyOpen);
  bool DeleteReserved(OpenRoom& room, int entry, bool patio);

  CPatrolSession& s_;
  PatrolDocument& doc_;
};
