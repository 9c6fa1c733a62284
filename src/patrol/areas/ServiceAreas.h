// The service areas outside the forums that a patrol reads: the usage
// statement ("GO BILL"), kept as a message of its place, and the weekly
// notices of the service (listed in the banner or after "GO NEW").
#pragma once

#include "platform/Win32Types.h"

class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

class CServiceAreas {
 public:
  CServiceAreas(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

  // The statement of the bill menu's "2", stored under "利用料金明細" when it
  // differs from the one kept before.
  int ReadUsageStatement(CItemRecord* record);
  // The notice rows the host shows next: new notices are added (reserved
  // with readAll), known ones (by title, listed within the last 7 days) take
  // their new number. Only a list read to its end marks the notices not in
  // it gone. 1 when the list was read to its end.
  int ReadWeeklyNoticeTitles(CItemRecord* record, BOOL readAll);
  // The reserved notices with a number: their texts are stored with the date
  // they carry. A notice keeps its reservation until its text was stored.
  int ReadWeeklyNotices(CItemRecord* record);

 private:
  CPatrolSession& s_;
  PatrolDocument& doc_;
};
