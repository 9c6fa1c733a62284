// One place's reservation inside a reservation pattern: the place by its
// unique id in the place tree and the id of the definition it had chosen,
// with its archive form (the two integers). The pattern owns it.
#pragma once

#include <cstdint>

#include "platform/Archive.h"

class CRsrvInfo : public qv::CObject {
 public:
  CRsrvInfo() = default;
  CRsrvInfo(int32_t placeUniqueId, int32_t reserve) : m_nPlaceUniqueId(placeUniqueId), m_nReserve(reserve) {}
  CRsrvInfo(const CRsrvInfo&) = default;
  CRsrvInfo& operator=(const CRsrvInfo&) = default;

  static const qv::CRuntimeClass* RuntimeClass();  // "CRsrvInfo", schema 1
  const qv::CRuntimeClass* GetRuntimeClass() const override { return RuntimeClass(); }
  void Serialize(qv::CArchive& ar) override;

  int32_t m_nPlaceUniqueId = 0;
  int32_t m_nReserve = 0;
};
