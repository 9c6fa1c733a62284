#include "store/IDInfo.h"

#include <cstring>
#include <utility>

#include "store/DbcsText.h"

namespace {

void CopyField(char* dest, std::string_view src, size_t size) {
  const std::string kept = CopyTextDbcsSafe(src, size);
  std::memcpy(dest, kept.data(), kept.size());
  std::memset(dest + kept.size(), 0, size - kept.size());
}

}  // namespace

CIDInfo::CIDInfo(std::string_view name, std::string_view id, std::string memo) : m_strMemo(std::move(memo)) {
  SetName(name);
  SetID(id);
}

void CIDInfo::SetName(std::string_view name) { CopyField(m_szName, name, kNameSize); }

void CIDInfo::SetID(std::string_view id) { CopyField(m_szID, id, kIdSize); }

void CIDInfo::Clear() {
  std::memset(m_szName, 0, sizeof m_szName);
  std::memset(m_szID, 0, sizeof m_szID);
  m_strMemo.clear();
}
