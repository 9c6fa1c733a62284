#include "store/Assist.h"

#include <cstring>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "store/ArchiveForms.h"
#include "store/Item.h"
#include "store/StoreDocument.h"
#include "store/StoreTexts.h"

namespace {

// The bytes of the last character when it is a lead byte with nothing after
// it: such a text can only match where the other text ends too.
bool EndsInLoneLeadByte(std::string_view text) {
  size_t i = 0;
  bool lone = false;
  while (i < text.size()) {
    lone = qv::IsDBCSLeadByte(text[i]) && i + 1 == text.size();
    i += qv::IsDBCSLeadByte(text[i]) ? 2 : 1;
  }
  return lone;
}

// Whether part occurs in text as a run of whole characters. Candidates come
// from the plain search; the character starts of text are walked alongside,
// once, so that a hit beginning on a trail byte is passed over.
bool ContainsWholeCharacters(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  const bool loneEnd = EndsInLoneLeadByte(part);
  size_t start = 0;  // a character start at or before the next candidate
  size_t from = 0;
  while (from < text.size()) {
    const size_t hit = text.find(part, from);
    if (hit == std::string_view::npos) return false;
    while (start < hit) start += qv::IsDBCSLeadByte(text[start]) ? 2 : 1;
    if (start == hit && (!loneEnd || hit + part.size() == text.size())) return true;
    from = hit + 1;
  }
  return false;
}

}  // namespace

void CAssist::Reset() { *this = CAssist(); }

DWORD CAssist::ContentKindOf(DWORD flags) {
  const DWORD kinds = flags & (kKindBinary | kKindNaplps | kKindJpeg);
  return kinds ? kinds : kKindText;
}

BOOL CAssist::Matches(std::string_view title, std::string_view name, std::string_view id, DWORD kind) const {
  if (!m_strTitle.empty() && !ContainsWholeCharacters(title, m_strTitle)) return FALSE;
  if (!m_strName.empty() && !ContainsWholeCharacters(name, m_strName)) return FALSE;
  if (!m_strID.empty() && !ContainsWholeCharacters(id, m_strID)) return FALSE;
  return (kind & m_dwKinds) != 0 ? TRUE : FALSE;
}

void CAssist::GetDescription(std::string* out) const {
  out->clear();
  const CItem* folder = nullptr;
  if (m_nFolder != 0)
    if (StoreDocument* doc = GetOpenDocument()) folder = doc->FindMailFolderByNumber(m_nFolder);
  if (folder) {
    *out += folder->m_szTitle;
    *out += qv::LoadString(IDS_ASSIST_MOVE_TO);
  } else {
    *out += qv::LoadString(IDS_ASSIST_NO_CHANGE);
  }
  *out += qv::LoadString(IDS_ASSIST_IF);
  const struct {
    const std::string& text;
    UINT label;
  } conditions[] = {{m_strTitle, IDS_ASSIST_TITLE_HAS}, {m_strName, IDS_ASSIST_NAME_HAS}, {m_strID, IDS_ASSIST_ID_HAS}};
  for (const auto& c : conditions) {
    if (c.text.empty()) continue;
    *out += qv::LoadString(c.label);
    *out += c.text;
    *out += qv::LoadString(IDS_ASSIST_CONTAINED);
  }
  *out += qv::LoadString(IDS_ASSIST_END);
}

namespace {

std::unique_ptr<qv::CObject> CreateAssist() { return std::make_unique<CAssist>(); }
const qv::CRuntimeClass kAssistClass{"CAssist", 1, &CreateAssist};

}  // namespace

const qv::CRuntimeClass* CAssist::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kAssistClass), true);
  (void)registered;
  return &kAssistClass;
}

void CAssist::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(1);
    ar.WriteI32(3);
    ar.WriteU32(m_dwKinds);
    ar.WriteI32(m_nFolder);
    ar.WriteI32(m_bEnabled);
    ar.WriteI32(3);
    ar.WriteString(m_strID);
    ar.WriteString(m_strName);
    ar.WriteString(m_strTitle);
    ar.WriteI32(0);
    return;
  }
  ar.ReadU32();
  const uint32_t integers = ar.ReadU32();
  int32_t values[3] = {static_cast<int32_t>(m_dwKinds), m_nFolder, m_bEnabled};
  for (uint32_t i = 0; i < integers && i < 3; ++i) values[i] = ar.ReadI32();
  if (integers > 3) qvstore::SkipIntegers(ar, integers - 3);
  m_dwKinds = static_cast<DWORD>(values[0]);
  m_nFolder = values[1];
  m_bEnabled = values[2];
  const uint32_t strings = ar.ReadU32();
  std::string* fields[3] = {&m_strID, &m_strName, &m_strTitle};
  for (uint32_t i = 0; i < strings && i < 3; ++i) ar.ReadString(*fields[i]);
  if (strings > 3) qvstore::SkipStrings(ar, strings - 3);
  ar.ReadU32();
}
