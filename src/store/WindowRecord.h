// One saved child window of the user document: its kind, placement and, for
// a browser, its layout values, kept from loading until the application has
// re-created the windows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Win32Types.h"

struct CWindowRecord {
  int32_t m_nType = 0;  // 1 browser, 2 terminal, 3 event log
  WINDOWPLACEMENT m_placement;
  std::vector<DWORD> m_layout;  // a browser's 22 layout values
};
