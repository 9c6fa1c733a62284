// The patrol driver: the run order of one patrol over a session (connect, log
// in, the banner, the terminal options, the mail pass, the places pass, the
// deferred home parties and the end of the patrol). Every step it does not
// own is reached through the step table it is given; the session supplies
// the waits, sends and notices.
#pragma once

#include <string_view>
#include <vector>

#include "patrol/PatrolSteps.h"
#include "platform/Win32Types.h"

class CPatrolSession;
struct CItemRecord;

class CPatrolRun {
 public:
  // The table is copied: a run keeps its steps whatever happens to the one given.
  CPatrolRun(CPatrolSession& session, const CPatrolSteps& steps);
  CPatrolRun(const CPatrolRun&) = delete;
  CPatrolRun& operator=(const CPatrolRun&) = delete;

  // The whole run: connect, log in, and for an auto patrol the banner, the
  // terminal options, the two passes over the place tree and the log-out.
  // The result code the run ended with.
  int Run();

  // The two passes over the place tree (mail places, then the others and the
  // deferred home parties), as the driver runs them after the banner.
  void WalkPlaces(CItemRecord* record, bool mailAnnounced, bool unreadAnnounced);
  // Tree indices of home parties met in the second pass.
  const std::vector<int>& DeferredHomeParties() const { return deferredHomeParties_; }

  // What the end of a patrol does for each result code of the walk.
  struct EndRule {
    int code;
    bool logOut;         // else the line is left alone
    bool bye;            // "BYE" and the log-out texts
    bool network;        // the access network's prompt afterwards
    bool reportGarbled;  // 1118 first
  };
  // The rule of a code; null: no log-out.
  static const EndRule* FindEndRule(int code);

 private:
  // The record names the place (index and item) without its handle name;
  // Named fills that in before a step gets the record.
  // The place's kind (-1 when there is no record at index).
  int TakePlace(CItemRecord* record, int index) const;
  CItemRecord* Named(CItemRecord* record) const;
  // The banner, the terminal options and the two passes.
  void Drive(CItemRecord* record);
  void ReadBanner(bool* welcome, bool* mailAnnounced, bool* unreadAnnounced, bool* optionsSent);
  void CompareLastLogout(std::string_view line);
  void HandleWeeklyNoticesLine(bool* optionsSent);
  void SendTerminalOptions();
  void MailPass(CItemRecord* record, bool mailAnnounced, bool unreadAnnounced);
  void PlacePass(CItemRecord* record);
  // A forum's notices or board: the titles, then the reserved articles, when
  // the place is within the level or has reservations waiting.
  void TitlesThenReserved(CItemRecord* record, const CPatrolSteps::Place& titles, const CPatrolSteps::Place& reserved);
  void LibraryFolder(CItemRecord* record);
  void ClipService(CItemRecord* record);
  void ServiceNotices(CItemRecord* record);
  void VisitDeferredHomeParties(CItemRecord* record);
  void EndOfPatrol(int code);
  void LogOut(const EndRule& rule);

  CPatrolSession& s_;
  const CPatrolSteps steps_;
  std::vector<int> deferredHomeParties_;
};
