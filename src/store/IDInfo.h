// One entry of the user's address book: a nickname for a service ID or mail
// address, and a free memo. The fixed fields are cut without splitting a
// two-byte character; the archive form lives elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CIDInfo {
 public:
  static constexpr size_t kNameSize = 17;  // 16 bytes and a terminator
  static constexpr size_t kIdSize = 76;    // 75 bytes and a terminator

  CIDInfo() = default;
  CIDInfo(std::string_view name, std::string_view id, std::string memo);
  CIDInfo(const CIDInfo&) = default;
  CIDInfo& operator=(const CIDInfo&) = default;

  void SetName(std::string_view name);
  void SetID(std::string_view id);
  void Clear();

  char m_szName[kNameSize] = {};
  char m_szID[kIdSize] = {};
  std::string m_strMemo;
};
