// Checks shared by the fuzz targets of the text, path and date helpers: an
// abort on a broken property, Shift-JIS pair tests by a plain forward walk,
// a UTF-8 validator and a minimal open document that supplies the tab width.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Cp932.h"
#include "store/StoreDocument.h"

namespace fuzzsupport {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Whether the text (up to a NUL) ends in a lead byte without its trail byte.
inline bool EndsInHalfPair(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] != '\0') {
    if (qv::IsDBCSLeadByte(s[i])) {
      if (i + 1 >= s.size() || s[i + 1] == '\0') return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

// Whether offset is the trail byte of a pair, by a walk from the start.
inline bool IsTrailPosition(std::string_view s, size_t offset) {
  size_t i = 0;
  while (i < s.size() && i < offset) i += qv::IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
  return i > offset;
}

inline bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// An open document whose only live setting is the tab width.
class TabDocument : public StoreDocument {
 public:
  explicit TabDocument(int tab) : tab_(tab) { SetOpenDocument(this); }
  ~TabDocument() override { SetOpenDocument(nullptr); }
  int GetPatrolCounter() const override { return 0; }
  int GetNewDefinition() const override { return 0; }
  bool IsPatrolRunning() const override { return false; }
  bool GetDefaultTemplateQuote() const override { return false; }
  int GetTabSpace() const override { return tab_; }
  std::string GetLoggedInUserID() const override { return {}; }
  CItemArray* OpenTemplateList() override { return nullptr; }
  void ReleaseTemplateList(CItemArray*) override {}
  void SetPlaceUnread(CItem*, BOOL) override {}
  void UpdateAllViews(uint32_t, const HintObject&) override {}

 private:
  int tab_;
};

}  // namespace fuzzsupport
