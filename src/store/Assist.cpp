#include "store/Assist.h"

#include <cstring>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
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
  size_t start = 0;     // a character start at or before the next candidate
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
