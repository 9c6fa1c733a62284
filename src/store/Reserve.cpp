/*
 * Defines a record of title, image, priority, action bits and id, and its archive form. Serialize
 * writes counted groups of strings and integers, and reads them back by those counts, so records
 * of other lengths still load.
 */
#include "store/Reserve.h"

#include <utility>

#include "store/ArchiveForms.h"

CReserve::CReserve(std::string title, int32_t image, int32_t priority, DWORD actions, int32_t id)
    : m_strTitle(std::move(title)), m_nImage(image), m_nPriority(priority), m_dwActions(actions), m_nId(id) {}

namespace {

std::unique_ptr<qv::CObject> CreateReserve() { return std::make_unique<CReserve>(); }
const qv::CRuntimeClass kReserveClass{"CReserve", 1, &CreateReserve};

}  // namespace

const qv::CRuntimeClass* CReserve::RuntimeClass() {
  // The static's initializer registers the class once, on the first call.
  static const bool registered = (qv::RegisterRuntimeClass(&kReserveClass), true);
  (void)registered;
  return &kReserveClass;
}

void CReserve::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(1);
    ar.WriteString(m_strTitle);
    ar.WriteI32(4);
    ar.WriteI32(m_nImage);
    ar.WriteI32(m_nPriority);
    ar.WriteU32(m_dwActions);
    ar.WriteI32(m_nId);
    ar.WriteI32(0);
    return;
  }
  // A count below what this reader knows leaves the rest at their defaults.
  const uint32_t strings = ar.ReadU32();
  if (strings >= 1) ar.ReadString(m_strTitle);
  if (strings > 1) qvstore::SkipStrings(ar, strings - 1);
  const uint32_t integers = ar.ReadU32();
  // Starts from the current members: with a count of 2, image and priority are read while actions
  // and id stay.
  int32_t values[4] = {m_nImage, m_nPriority, static_cast<int32_t>(m_dwActions), m_nId};
  for (uint32_t i = 0; i < integers && i < 4; ++i) values[i] = ar.ReadI32();
  if (integers > 4) qvstore::SkipIntegers(ar, integers - 4);
  m_nImage = values[0];
  m_nPriority = values[1];
  m_dwActions = static_cast<DWORD>(values[2]);
  m_nId = values[3];
  // Consumes the closing count, so the archive stands after this record.
  ar.ReadU32();
}
