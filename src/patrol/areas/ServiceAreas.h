// The service areas outside the forums that a patrol reads: the usage
// statement ("GO BILL"), kept as a message of its place.
#pragma once

class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

class CServiceAreas {
 public:
  CServiceAreas(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

  // The statement of the bill menu's "2", stored under "利用料金明細" when it
  // differs from the one kept before.
  int ReadUsageStatement(CItemRecord* record);

 private:
  CPatrolSession& s_;
  PatrolDocument& doc_;
};
