// One hit of a query: the place and the entry by their unique ids, so that a
// hit outlives changes to the lists' indexes. Kept by the document.
#pragma once

#include <cstdint>

struct CQueryHit {
  int32_t m_nPlaceUniqueId = 0;
  int32_t m_nEntryUniqueId = 0;
};
