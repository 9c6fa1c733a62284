// A named reservation pattern: the reservations of the places under a name,
// in place-tree order, so that the user can switch between sets of them,
// with its archive form. Saving, switching and applying belong to the document.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/Archive.h"
#include "store/RsrvInfo.h"

class CRsrvPat : public qv::CObject {
 public:
  using InfoList = std::list<std::unique_ptr<CRsrvInfo>>;
  // A place in the list for walking it in order; false past the end.
  class POSITION {
   public:
    POSITION() = default;
    explicit operator bool() const { return list_ && it_ != list_->end(); }

   private:
    friend class CRsrvPat;
    POSITION(const InfoList* list, InfoList::const_iterator it) : list_(list), it_(it) {}
    const InfoList* list_ = nullptr;
    InfoList::const_iterator it_{};
  };

  CRsrvPat() = default;
  explicit CRsrvPat(std::string name) : m_strName(std::move(name)) {}
  // Deep copy: every pair and the name.
  CRsrvPat(const CRsrvPat& other);
  CRsrvPat& operator=(const CRsrvPat&) = delete;

  static const qv::CRuntimeClass* RuntimeClass();  // "CRsrvPat", schema 1
  const qv::CRuntimeClass* GetRuntimeClass() const override { return RuntimeClass(); }
  // 1, the name, the object list of pairs.
  void Serialize(qv::CArchive& ar) override;

  // Appends at the tail; the pattern owns it (null is ignored).
  void AddInfo(std::unique_ptr<CRsrvInfo> info);
  POSITION GetHeadPosition() const { return POSITION(&m_list, m_list.begin()); }
  // The pair at pos; pos moves to the next one.
  const CRsrvInfo* GetNext(POSITION& pos) const;
  size_t GetCount() const { return m_list.size(); }
  // Empties the name and deletes every pair.
  void RemoveAll();

  InfoList m_list;
  std::string m_strName;  // CP932
};
