// The clipping service ("GO CLIP"): its news categories kept as places below
// the service, each category's article list, and the reserved articles read
// (and deleted on the host when the category says so). Moving the host to
// the service is the navigator's; the row rules are CServiceRows'.
#pragma once

#include "platform/Win32Types.h"

class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

inline constexpr UINT IDS_CLIP_NUMBERS_REFUSED = 64236;  // "ｸﾘｯﾋﾟﾝｸﾞ '%1' は記事番号を受け付けませんでした..."

class CClipService {
 public:
  CClipService(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

  // The category menu ("3"): new categories are added below the service
  // (deleted after reading), known ones (by name) take their number and
  // article count, those not listed keep number 0. 1 when the list was read
  // to its end.
  int ReadClipCategories(CItemRecord* service);
  // The category's article list: new articles are added (reserved with
  // readAll), known ones without text take their new number. Nothing for a
  // category the menu did not list. The host stands in the category after.
  int ReadClipTitles(CItemRecord* category, BOOL readAll, CItemRecord* service);
  // The reserved articles of the category, read with one range command when
  // the host stands in that category's list; an article keeps its reservation
  // until its text was stored. The host's delete question is answered with
  // "2" and "1" when deleteAfterRead, else left as it is.
  int ReadClipArticles(CItemRecord* category, BOOL deleteAfterRead, CItemRecord* service);

 private:
  CPatrolSession& s_;
  PatrolDocument& doc_;
};
