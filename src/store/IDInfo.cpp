/*
 * Stores an address-book entry in two zero-filled fixed fields and a memo, and reads and writes it
 * as counted groups of integers and strings. The setters and loading both go through CopyField, so
 * a long text is cut the same way in either case, and the counts let loading accept records with
 * fewer or more values than it knows.
 */
#include "store/IDInfo.h"

#include <cstring>
#include <utility>

#include "store/ArchiveForms.h"
#include "store/DbcsText.h"

namespace {

void CopyField(char* dest, std::string_view src, size_t size) {
  const std::string kept = CopyTextDbcsSafe(src, size);
  std::memcpy(dest, kept.data(), kept.size());
  // The rest of the field is zeroed, so nothing of a longer earlier text stays behind.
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

namespace {

std::unique_ptr<qv::CObject> CreateIDInfo() { return std::make_unique<CIDInfo>(); }
const qv::CRuntimeClass kIDInfoClass{"CIDInfo", 1, &CreateIDInfo};

}  // namespace

const qv::CRuntimeClass* CIDInfo::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kIDInfoClass), true);
  (void)registered;
  return &kIDInfoClass;
}

void CIDInfo::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(1);
    ar.WriteI32(0);
    ar.WriteI32(3);
    // strnlen stops at the field's end even if no terminator is in it.
    ar.WriteString(std::string_view(m_szName, strnlen(m_szName, kNameSize)));
    ar.WriteString(std::string_view(m_szID, strnlen(m_szID, kIdSize)));
    ar.WriteString(m_strMemo);
    ar.WriteI32(0);
    return;
  }
  ar.ReadU32();
  qvstore::SkipIntegers(ar, ar.ReadU32());
  const uint32_t strings = ar.ReadU32();
  std::string text;
  // With fewer than three strings, the fields not reached keep their values.
  for (uint32_t i = 0; i < strings && i < 3; ++i) {
    ar.ReadString(text);
    if (i == 0) SetName(text);
    else if (i == 1) SetID(text);
    else m_strMemo = text;
  }
  if (strings > 3) qvstore::SkipStrings(ar, strings - 3);
  ar.ReadU32();
}
