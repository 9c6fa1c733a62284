// The views registered with a document and the one way to tell them all
// (UpdateAllViews). Views may come and go while a hint is being delivered:
// a view removed meanwhile is not called, one added meanwhile waits for the
// next hint. UI thread only; it owns no view.
#pragma once

#include <cstdint>
#include <vector>

#include "store/DocumentView.h"
#include "store/ViewHints.h"

class DocumentViews {
 public:
  void AddView(DocumentView* view);
  void RemoveView(DocumentView* view);
  bool HasView(const DocumentView* view) const;
  size_t GetCount() const { return views_.size(); }

  void UpdateAllViews(uint32_t hint, const HintObject& object);

 private:
  std::vector<DocumentView*> views_;
  uint64_t generation_ = 0;  // changes whenever a view is removed
};
