// A StoreDocument stand-in that records the calls the store makes (place
// unread changes and view hints) and answers with settable values. It is the
// open document for its lifetime.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "store/StoreDocument.h"

namespace qvtest {

class FakeDocument : public StoreDocument {
 public:
  struct UnreadCall {
    CItem* place;
    BOOL unread;
  };
  struct HintCall {
    uint32_t hint;
    HintObject object;
  };

  FakeDocument();
  ~FakeDocument() override;

  int GetPatrolCounter() const override { return patrolCounter; }
  int GetNewDefinition() const override { return newDefinition; }
  bool IsPatrolRunning() const override { return patrolRunning; }
  bool GetDefaultTemplateQuote() const override { return defaultQuote; }
  int GetTabSpace() const override { return tabSpace; }
  std::string GetLoggedInUserID() const override { return userId; }
  CItemArray* OpenTemplateList() override;
  void ReleaseTemplateList(CItemArray* list) override;
  void SetPlaceUnread(CItem* place, BOOL unread) override;
  void UpdateAllViews(uint32_t hint, const HintObject& object) override;

  std::vector<UnreadCall> unreadCalls() const;
  std::vector<HintCall> hints() const;
  int openTemplateLists() const;  // opens not yet released
  void Clear();

  int patrolCounter = 0;
  int newDefinition = 0;
  bool patrolRunning = false;
  bool defaultQuote = false;
  int tabSpace = 8;
  std::string userId;
  CItemArray* templates = nullptr;  // what OpenTemplateList answers

 private:
  mutable std::mutex mutex_;
  std::vector<UnreadCall> unread_;
  std::vector<HintCall> hints_;
  int openLists_ = 0;
  StoreDocument* previous_ = nullptr;
};

}  // namespace qvtest
