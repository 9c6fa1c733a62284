// One place's reservation inside a reservation pattern: the place by its
// unique id in the place tree and the id of the definition it had chosen.
// A plain pair; the pattern owns it.
#pragma once

#include <cstdint>

class CRsrvInfo {
 public:
  CRsrvInfo() = default;
  CRsrvInfo(int32_t placeUniqueId, int32_t reserve) : m_nPlaceUniqueId(placeUniqueId), m_nReserve(reserve) {}

  int32_t m_nPlaceUniqueId = 0;
  int32_t m_nReserve = 0;
};
