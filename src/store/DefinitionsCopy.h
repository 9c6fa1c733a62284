// What the definitions sheet edits, copied out of the document: the
// patrol-action tables by reservation kind (deep copies with their id
// counters), the templates list's rows and each use's template choice and
// open-properties flag, and the key table. The document copies it in before
// the sheet runs and takes it back on OK; Cancel drops it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "store/ReserveArray.h"

struct DefinitionsCopy {
  static constexpr int kReserveKinds = 15;
  static constexpr int kTemplateUses = 11;

  // By reservation kind 0 to 14.
  std::array<CReserveArray, kReserveKinds> reserves;
  // The reservation kind the sheet starts on; -1 none.
  int startKind = -1;
  // The templates list by row: row 0 is the list's head, shown as "none";
  // one row when there is no list.
  std::vector<std::string> templateTitles{std::string()};
  std::vector<int> templateNumbers{0};
  // By use: the chosen row (0 none) and whether the properties open at once.
  std::array<int, kTemplateUses> templateChoices{};
  std::array<BOOL, kTemplateUses> openProperties{};
  std::vector<ACCEL> keys;
};

// A deep copy of a table: every definition copied, the counter too.
void CopyReserveArray(const CReserveArray& from, CReserveArray& to);
