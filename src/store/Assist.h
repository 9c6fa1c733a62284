// One mail-sorting rule: which received mails it takes (texts the title, the
// sender's name and ID must contain, content kinds) and the mail folder it
// moves them to. It answers whether a mail matches, describes itself and
// has its archive form; the sorting run lives elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Archive.h"
#include "platform/Win32Types.h"

class CAssist : public qv::CObject {
 public:
  // Content kinds: text, binary, NAPLPS, JPEG.
  static constexpr DWORD kKindText = 0x10;
  static constexpr DWORD kKindBinary = 0x20;
  static constexpr DWORD kKindNaplps = 0x800;
  static constexpr DWORD kKindJpeg = 0x1000;
  static constexpr DWORD kAllKinds = kKindBinary | kKindNaplps | kKindJpeg | kKindText;  // 0x1830

  CAssist() = default;
  CAssist(const CAssist&) = default;
  CAssist& operator=(const CAssist&) = default;

  static const qv::CRuntimeClass* RuntimeClass();  // "CAssist", schema 1
  const qv::CRuntimeClass* GetRuntimeClass() const override { return RuntimeClass(); }
  // 1; 3, kinds, folder, enabled; 3, ID, name, title; 0. Loading passes
  // over the integers and strings a newer writer appended.
  void Serialize(qv::CArchive& ar) override;

  void Reset();
  // Each non-empty condition must occur in its text, starting and ending on
  // whole characters (case-sensitive); then the kind must be one of
  // m_dwKinds. The caller tests m_bEnabled.
  BOOL Matches(std::string_view title, std::string_view name, std::string_view id, DWORD kind) const;
  // The content kind of a mail's flag word: its binary, NAPLPS and JPEG
  // bits, or text when it has none of them.
  static DWORD ContentKindOf(DWORD flags);
  // The line of the rule list: the destination folder's title and " へ移動",
  // or "変更なし" when there is no folder; then the conditions.
  void GetDescription(std::string* out) const;

  std::string m_strID;  // CP932; empty = any
  std::string m_strName;
  std::string m_strTitle;
  DWORD m_dwKinds = kAllKinds;
  int32_t m_nFolder = 0;  // a mail folder's number (its link field); 0 = no move
  BOOL m_bEnabled = TRUE;
};
