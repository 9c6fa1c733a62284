// The patrol document of the benches that drive one host area: level 4, no
// reservations, mail folders or patrol record, and one list handed out for
// every place.
#pragma once

#include "patrol/PatrolDocument.h"
#include "store/ItemArray.h"

class BenchPatrolDocument : public PatrolDocument {
 public:
  int GetPatrolLevel() const override { return 4; }
  bool FindReserve(int, int32_t, DWORD*, int*) const override { return false; }
  FILETIME GetRememberedLogout() const override { return {}; }
  void SetRememberedLogout(FILETIME) override {}
  void FindNoticePlace(CItemRecord*) const override {}
  void GetHandleNameForPlace(CItemRecord*) const override {}
  void OpenAllMailFolders() override {}
  void ReleaseAllMailFolders() override {}
  void BeginPatrolRecord() override {}
  bool IsExitAfterPatrol() const override { return false; }
  void Beep() override {}
  CItemArray* OpenPlaceList(CItem*) override { return list; }

  CItemArray* list = nullptr;
};
