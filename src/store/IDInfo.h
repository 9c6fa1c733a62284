// One entry of the user's address book: a nickname for a service ID or mail
// address, and a free memo, with its archive form. The fixed fields are cut
// without splitting a two-byte character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Archive.h"

class CIDInfo : public qv::CObject {
 public:
  static constexpr size_t kNameSize = 17;  // 16 bytes and a terminator
  static constexpr size_t kIdSize = 76;    // 75 bytes and a terminator

  CIDInfo() = default;
  CIDInfo(std::string_view name, std::string_view id, std::string memo);
  CIDInfo(const CIDInfo&) = default;
  CIDInfo& operator=(const CIDInfo&) = default;

  static const qv::CRuntimeClass* RuntimeClass();  // "CIDInfo", schema 1
  const qv::CRuntimeClass* GetRuntimeClass() const override { return RuntimeClass(); }
  // 1; 0 (no integers); 3, name, ID, memo; 0. Loading cuts the two fixed
  // fields and passes over what a newer writer appended.
  void Serialize(qv::CArchive& ar) override;

  void SetName(std::string_view name);
  void SetID(std::string_view id);
  void Clear();

  char m_szName[kNameSize] = {};
  char m_szID[kIdSize] = {};
  std::string m_strMemo;
};
