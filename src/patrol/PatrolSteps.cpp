/*
 * Binds each slot of the driver's step table to the code that carries it out. Connecting, logging
 * in and the new-mail notice go straight to the session; the other steps build an area object for
 * the one call, run one member and drop the object. Nothing kept in an area's own members
 * therefore survives from one step to the next: lasting state has to live in the session, the
 * document or the records passed in. The lambdas capture nothing, so the table can be copied
 * freely and used with any session.
 */
#include "patrol/PatrolSteps.h"

#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/ClipService.h"
#include "patrol/areas/ConferenceRooms.h"
#include "patrol/areas/ForumBoards.h"
#include "patrol/areas/ForumListFetch.h"
#include "patrol/areas/HomePartyArea.h"
#include "patrol/areas/LibraryArea.h"
#include "patrol/areas/MailReader.h"
#include "patrol/areas/MailSender.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/PasswordChange.h"
#include "patrol/areas/ServiceAreas.h"

// Every slot must be filled here, because calling an empty std::function throws
// std::bad_function_call. A slot added to the struct needs its line in this function as well.
CPatrolSteps CPatrolSteps::Defaults() {
  CPatrolSteps s;
  s.Connect = [](CPatrolSession& session) { return session.Connect(); };
  s.Login = [](CPatrolSession& session) { return session.Login(); };
  // The document is fetched from the session at each call rather than stored in the table, so the
  // step works on the document of the session it is given.
  s.SendReservedMail = [](CPatrolSession& session, CItemRecord* record) {
    return CMailSender(session, session.Document()).SendReservedMail(record);
  };
  s.ReadMailList = [](CPatrolSession& session, CItemRecord* record, BOOL readAll) {
    return CMailReader(session, session.Document()).ReadMailList(record, readAll);
  };
  s.ReadReservedMail = [](CPatrolSession& session, CItemRecord* record, DWORD actions) {
    return CMailReader(session, session.Document()).ReadReservedMail(record, actions);
  };
  s.ReadSentLog = [](CPatrolSession& session, CItemRecord* record) {
    return CMailSender(session, session.Document()).ReadSentLog(record);
  };
  s.CancelSentMail = [](CPatrolSession& session, CItemRecord* record) {
    return CMailSender(session, session.Document()).CancelSentMail(record);
  };
  s.NotifyNewMailFetched = [](CPatrolSession& session) { return session.NotifyNewMailFetched(); };
  s.ReadConferenceRooms = [](CPatrolSession& session, CItemRecord* record) {
    return CConferenceRooms(session, session.Document()).ReadConferenceRooms(record);
  };
  s.ReadLibraryList = [](CPatrolSession& session, CItemRecord* record) {
    return CConferenceRooms(session, session.Document()).ReadLibraryList(record);
  };
  // Answers 0 whatever the search did, so the driver cannot tell a failure from this value; it has
  // to look at the session's result code. The same holds for the transfers below.
  s.SearchLibrary = [](CPatrolSession& session, CItemRecord* record, DWORD actions) {
    CLibraryArea(session, session.Document()).SearchLibrary(record, actions);
    return 0;
  };
  s.DoLibraryTransfers = [](CPatrolSession& session, CItemRecord* record) {
    CLibraryArea(session, session.Document()).DoLibraryTransfers(record);
    return 0;
  };
  s.ReadNoticeTitles = [](CPatrolSession& session, CItemRecord* record) {
    return CForumBoards(session, session.Document()).ReadNoticeTitles(record);
  };
  s.ReadReservedNotices = [](CPatrolSession& session, CItemRecord* record) {
    return CForumBoards(session, session.Document()).ReadReservedNotices(record);
  };
  s.ReadBoardTitles = [](CPatrolSession& session, CItemRecord* record) {
    return CForumBoards(session, session.Document()).ReadBoardTitles(record);
  };
  s.ReadReservedBoardArticles = [](CPatrolSession& session, CItemRecord* record) {
    return CForumBoards(session, session.Document()).ReadReservedBoardArticles(record);
  };
  s.ReadHomeParty = [](CPatrolSession& session, CItemRecord* record) {
    return CHomePartyArea(session, session.Document()).ReadHomeParty(record);
  };
  s.PostHomeParty = [](CPatrolSession& session, CItemRecord* record) {
    return CHomePartyArea(session, session.Document()).PostHomeParty(record);
  };
  s.ReadUsageStatement = [](CPatrolSession& session, CItemRecord* record) {
    return CServiceAreas(session, session.Document()).ReadUsageStatement(record);
  };
  s.ReadClipCategories = [](CPatrolSession& session, CItemRecord* record) {
    return CClipService(session, session.Document()).ReadClipCategories(record);
  };
  // The category comes first and the service last, with the flag between them. Both records have
  // the same type, so the compiler would not notice if they were swapped.
  s.ReadClipTitles = [](CPatrolSession& session, CItemRecord* category, BOOL readAll, CItemRecord* service) {
    return CClipService(session, session.Document()).ReadClipTitles(category, readAll, service);
  };
  // Same shape as the title step, but here the flag means deleting after reading, not reading
  // everything.
  s.ReadClipArticles = [](CPatrolSession& session, CItemRecord* category, BOOL deleteAfterRead, CItemRecord* service) {
    return CClipService(session, session.Document()).ReadClipArticles(category, deleteAfterRead, service);
  };
  s.ReadWeeklyNoticeTitles = [](CPatrolSession& session, CItemRecord* record, BOOL readAll) {
    return CServiceAreas(session, session.Document()).ReadWeeklyNoticeTitles(record, readAll);
  };
  s.ReadWeeklyNotices = [](CPatrolSession& session, CItemRecord* record) {
    return CServiceAreas(session, session.Document()).ReadWeeklyNotices(record);
  };
  s.ChangePassword = [](CPatrolSession& session) {
    return CPasswordChange(session, session.Document()).ChangePassword();
  };
  // This area is built from the session alone, unlike the others, which are also given the
  // document.
  s.FetchForumList = [](CPatrolSession& session, CItemRecord* record) {
    return CForumListFetch(session).FetchForumList(record);
  };
  // The navigator's answer is passed on unchanged, so the driver can tell an unreachable place
  // from a result code that ends the run.
  s.GoToPlace = [](CPatrolSession& session, CItemRecord* record) {
    return CNavigator(session, session.Document()).GoToPlace(record);
  };
  return s;
}
