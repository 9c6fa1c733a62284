#include "patrol/PatrolSteps.h"

#include "patrol/areas/ConferenceRooms.h"
#include "patrol/areas/ForumListFetch.h"
#include "patrol/areas/LibraryArea.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/PasswordChange.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"

namespace {

int NoPlace(CPatrolSession&, CItemRecord*) { return 0; }
int NoPlaceFlag(CPatrolSession&, CItemRecord*, BOOL) { return 0; }
int NoPlaceBits(CPatrolSession&, CItemRecord*, DWORD) { return 0; }
int NoClip(CPatrolSession&, CItemRecord*, BOOL, CItemRecord*) { return 0; }

}  // namespace

CPatrolSteps CPatrolSteps::Defaults() {
  CPatrolSteps s;
  s.Connect = [](CPatrolSession& session) { return session.Connect(); };
  s.Login = [](CPatrolSession& session) { return session.Login(); };
  s.SendReservedMail = NoPlace;
  s.ReadMailList = NoPlaceFlag;
  s.ReadReservedMail = NoPlaceBits;
  s.ReadSentLog = NoPlace;
  s.CancelSentMail = NoPlace;
  s.NotifyNewMailFetched = [](CPatrolSession& session) { return session.NotifyNewMailFetched(); };
  s.ReadConferenceRooms = [](CPatrolSession& session, CItemRecord* record) {
    return CConferenceRooms(session, session.Document()).ReadConferenceRooms(record);
  };
  s.ReadLibraryList = [](CPatrolSession& session, CItemRecord* record) {
    return CConferenceRooms(session, session.Document()).ReadLibraryList(record);
  };
  s.SearchLibrary = [](CPatrolSession& session, CItemRecord* record, DWORD actions) {
    CLibraryArea(session, session.Document()).SearchLibrary(record, actions);
    return 0;
  };
  s.DoLibraryTransfers = [](CPatrolSession& session, CItemRecord* record) {
    CLibraryArea(session, session.Document()).DoLibraryTransfers(record);
    return 0;
  };
  s.ReadNoticeTitles = NoPlace;
  s.ReadReservedNotices = NoPlace;
  s.ReadBoardTitles = NoPlace;
  s.ReadReservedBoardArticles = NoPlace;
  s.ReadHomeParty = NoPlace;
  s.PostHomeParty = NoPlace;
  s.ReadUsageStatement = NoPlace;
  s.ReadClipCategories = NoPlace;
  s.ReadClipTitles = NoClip;
  s.ReadClipArticles = NoClip;
  s.ReadWeeklyNoticeTitles = NoPlaceFlag;
  s.ReadWeeklyNotices = NoPlace;
  s.ChangePassword = [](CPatrolSession& session) { return CPasswordChange(session, session.Document()).ChangePassword(); };
  s.FetchForumList = [](CPatrolSession& session, CItemRecord* record) {
    return CForumListFetch(session).FetchForumList(record);
  };
  s.GoToPlace = [](CPatrolSession& session, CItemRecord* record) {
    return CNavigator(session, session.Document()).GoToPlace(record);
  };
  return s;
}
