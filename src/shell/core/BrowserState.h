// The look that one browser window hands on to the next one opened and to
// the user archive: layout, pane sizes, last selection, the tree options.
// Plain values and their two stored forms (a window record's 22 values and
// the document's twenty defaults); the frames read and write it.
#pragma once

#include <array>
#include <vector>

#include "platform/Win32Types.h"

struct CBrowserState {
  static constexpr size_t kRecordValues = 22;
  static constexpr size_t kDefaultValues = 20;

  int m_nLayout = 0;
  int m_nFirstSize = -1;  // pixels; -1 the layout's default
  int m_nSecondSize = -1;
  int m_nLastPlace = -1;  // tree index; 0 when negative
  int m_nLastEntry = -1;  // selected first only when > 0
  int m_nActivePane = 0;  // 1 place tree, 2 subject tree, 3 message pane
  int m_nDisplayPage = 0;
  int m_bZoomed = 0;
  // Place tree options.
  int m_nPlaceOrder = 1;
  int m_bPlaceNumbersFirst = 1;
  int m_bPlaceMailFirst = 1;
  int m_bPlaceShowNumber = 0;
  int m_bPlaceShowId = 0;
  // Subject tree options.
  int m_nSubjectSortKey = 1;
  int m_bSubjectReverse = 0;
  int m_bSubjectShowHandle = 0;
  int m_bSubjectShowNumber = 0;
  int m_bSubjectShowDate = 0;
  int m_bSubjectShowSize = 0;
  int m_bSubjectShowRefCount = 0;
  int m_bSubjectCommentTree = 1;
  int m_bSubjectAlwaysDelete = 1;

  // The 22 values L1-L22 of a browser's window record (L12 written as 0).
  std::vector<DWORD> ToRecord() const;
  // Takes a record's values; a record of fewer than 22 values changes
  // nothing, a layout outside 0-3 becomes 0, sizes below -1 become -1 and a
  // last place below -1 becomes -1.
  void FromRecord(const std::vector<DWORD>& values);
  // The document's twenty defaults: L1-L3 and L6-L22 (no last selection).
  std::array<DWORD, kDefaultValues> ToDefaults() const;
  void FromDefaults(const std::array<DWORD, kDefaultValues>& values);

  // The layout the frames build: anything outside 0-3 is 0.
  int EffectiveLayout() const { return m_nLayout >= 0 && m_nLayout <= 3 ? m_nLayout : 0; }
  bool operator==(const CBrowserState&) const = default;
};
