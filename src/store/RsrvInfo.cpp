/*
 * Stores and loads a pair of integers, and registers the class with its factory on the first call
 * of RuntimeClass.
 */
#include "store/RsrvInfo.h"

namespace {

std::unique_ptr<qv::CObject> CreateRsrvInfo() { return std::make_unique<CRsrvInfo>(); }
const qv::CRuntimeClass kRsrvInfoClass{"CRsrvInfo", 1, &CreateRsrvInfo};

}  // namespace

const qv::CRuntimeClass* CRsrvInfo::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kRsrvInfoClass), true);
  (void)registered;
  return &kRsrvInfoClass;
}

void CRsrvInfo::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(m_nPlaceUniqueId);
    ar.WriteI32(m_nReserve);
    return;
  }
  // Must follow the order of the writes above, since the values carry no tags.
  m_nPlaceUniqueId = ar.ReadI32();
  m_nReserve = ar.ReadI32();
}
