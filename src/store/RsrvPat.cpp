#include "store/RsrvPat.h"

CRsrvPat::CRsrvPat(const CRsrvPat& other) : m_strName(other.m_strName) {
  for (const auto& info : other.m_list) m_list.push_back(std::make_unique<CRsrvInfo>(*info));
}

void CRsrvPat::AddInfo(std::unique_ptr<CRsrvInfo> info) {
  if (info) m_list.push_back(std::move(info));
}

const CRsrvInfo* CRsrvPat::GetNext(POSITION& pos) const {
  if (!pos) return nullptr;
  const CRsrvInfo* info = pos.it_->get();
  ++pos.it_;
  return info;
}

void CRsrvPat::RemoveAll() {
  m_strName.clear();
  m_list.clear();
}
