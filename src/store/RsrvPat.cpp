/*
 * Keeps a name and an owned list of pairs that callers walk with a position object. Copying clones
 * each pair, so two patterns share none.
 */
#include "store/RsrvPat.h"

#include "store/ArchiveForms.h"

CRsrvPat::CRsrvPat(const CRsrvPat& other) : qv::CObject(), m_strName(other.m_strName) {
  for (const auto& info : other.m_list) m_list.push_back(std::make_unique<CRsrvInfo>(*info));
}

void CRsrvPat::AddInfo(std::unique_ptr<CRsrvInfo> info) {
  if (info) m_list.push_back(std::move(info));
}

const CRsrvInfo* CRsrvPat::GetNext(POSITION& pos) const {
  if (!pos) return nullptr;
  const CRsrvInfo* info = pos.it_->get();
  // Advances only after the pair is fetched; the position turns false after the last pair, and a
  // further call returns null.
  ++pos.it_;
  return info;
}

void CRsrvPat::RemoveAll() {
  m_strName.clear();
  m_list.clear();
}

namespace {

std::unique_ptr<qv::CObject> CreateRsrvPat() { return std::make_unique<CRsrvPat>(); }
const qv::CRuntimeClass kRsrvPatClass{"CRsrvPat", 1, &CreateRsrvPat};

}  // namespace

const qv::CRuntimeClass* CRsrvPat::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kRsrvPatClass), true);
  (void)registered;
  return &kRsrvPatClass;
}

void CRsrvPat::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(1);
    ar.WriteString(m_strName);
    qvstore::WriteObjects(ar, m_list);
    return;
  }
  // Skips the leading 1 written when storing; its value is not checked.
  ar.ReadU32();
  ar.ReadString(m_strName);
  qvstore::ReadObjects<CRsrvInfo>(ar, &m_list);
}
