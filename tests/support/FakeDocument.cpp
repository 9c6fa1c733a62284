/*
 * Stands in as the open document and logs what the store asks of it. One mutex guards the logs and
 * the list count, and the getters return copies, so a test can read them while other threads still
 * call in.
 */
#include "support/FakeDocument.h"

namespace qvtest {

FakeDocument::FakeDocument() : previous_(GetOpenDocument()) { SetOpenDocument(this); }

// Puts back the document found at construction, so nested fakes must end in reverse order.
FakeDocument::~FakeDocument() { SetOpenDocument(previous_); }

CItemArray* FakeDocument::OpenTemplateList() {
  std::lock_guard lock(mutex_);
  // A null answer opens nothing and needs no release.
  if (templates) ++openLists_;
  return templates;
}

void FakeDocument::ReleaseTemplateList(CItemArray*) {
  std::lock_guard lock(mutex_);
  --openLists_;
}

void FakeDocument::SetPlaceUnread(CItem* place, BOOL unread) {
  std::lock_guard lock(mutex_);
  unread_.push_back({place, unread});
}

void FakeDocument::UpdateAllViews(uint32_t hint, const HintObject& object) {
  std::lock_guard lock(mutex_);
  hints_.push_back({hint, object});
}

std::vector<FakeDocument::UnreadCall> FakeDocument::unreadCalls() const {
  std::lock_guard lock(mutex_);
  return unread_;
}

std::vector<FakeDocument::HintCall> FakeDocument::hints() const {
  std::lock_guard lock(mutex_);
  return hints_;
}

int FakeDocument::openTemplateLists() const {
  std::lock_guard lock(mutex_);
  return openLists_;
}

// The count of open lists is kept, as those lists still await release.
void FakeDocument::Clear() {
  std::lock_guard lock(mutex_);
  unread_.clear();
  hints_.clear();
}

}  // namespace qvtest
