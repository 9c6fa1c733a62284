// Moving the host to a place before a host-area step works on it: the moves
// from the session's current host position to the target (forum, patio and
// home-party entry with their dialogues, then the room, library, mail, bill,
// notices or clipping menu), the three opening readers, and the opening
// texts handed to the document. It talks to the host only through the
// session's wait family and SendCommand, and keeps no state of its own
// between calls: the position and the library flags live in the session.
#pragma once

#include <string>

#include "platform/Win32Types.h"

class CItem;
class CPatrolSession;
class NavigatorDocument;
struct CItemRecord;

class CNavigator {
 public:
  // Continuation pages one opening may have; past them the place counts as unreachable.
  static constexpr int kMaxPages = 10000;
  // The most bytes an opening text keeps (one capture's worth).
  static constexpr size_t kMaxOpening = 49999;

  CNavigator(CPatrolSession& session, NavigatorDocument& document);

  // 0 when the host stands at record's place, -20 when it cannot be reached
  // (reported with the place's title), or the result code. On success the
  // session's current position becomes the place; a failure leaves it.
  int GoToPlace(CItemRecord* record);
  // EnterForum, once more without failing on a rename after "TT".
  int EnterForumRetry(CItemRecord* record);
  // The forum the record's place belongs to: 0, -20, -22 (the short name
  // changed, with failOnRename; *newName holds it) or the result code.
  int EnterForum(CItemRecord* record, BOOL failOnRename, std::string* newName);

  // Collect an opening, answering the host's pages: which prompt ended it
  // (see the .cpp), -20, or the result code.
  int ReadForumOpening(std::string* text);
  int ReadPatioOpening(std::string* text);
  int ReadHomePartyOpening(std::string* text);

 private:
  int EnterPatio(CItemRecord* record, CItem* patio);
  int EnterHomeParty(CItem* target, CItem* current);
  int MoveInForum(CItem* target, CItem* current, bool forumEntered);
  int MoveToService(CItem* target, CItem* current);
  int Join(const char* handleName);
  // Reports id with title; the code when one is set, else -20.
  int Unreachable(UINT id, const CItem* place);
  CItem* ParentOf(const CItem* item) const;
  CItem* ForumOf(const CItem* item) const;
  CItem* PatioOf(const CItem* item) const;
  bool IsOwn(const CItem* place) const;

  CPatrolSession& s_;
  NavigatorDocument& doc_;
};
