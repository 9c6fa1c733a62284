// A home party: reading its new messages (split at the host's header lines
// into entries, comments under the message they answer) and posting and
// deleting the messages reserved there.
#pragma once

#include "platform/Win32Types.h"

class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

inline constexpr UINT IDS_HOME_PARTY_POST_REFUSED = 64231;  // "'%1' はﾎｰﾑﾊﾟｰﾃｨｰに投稿できませんでした"

class CHomePartyArea {
 public:
  CHomePartyArea(CPatrolSession& session, PatrolDocument& document);

  // Answers the navigator's non-zero result, else 0.
  int ReadHomeParty(CItemRecord* record);
  // 1 when at least one message was posted.
  int PostHomeParty(CItemRecord* record);

 private:
  // One reserved post; true when the host took it.
  bool PostOne(CItemRecord* record, class CItemArray* list, int entry);

  CPatrolSession& s_;
  PatrolDocument& doc_;
};
