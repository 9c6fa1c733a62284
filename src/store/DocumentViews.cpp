#include "store/DocumentViews.h"

#include <algorithm>

void DocumentViews::AddView(DocumentView* view) {
  if (view && !HasView(view)) views_.push_back(view);
}

void DocumentViews::RemoveView(DocumentView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  ++generation_;
}

bool DocumentViews::HasView(const DocumentView* view) const {
  return std::find(views_.begin(), views_.end(), view) != views_.end();
}

void DocumentViews::UpdateAllViews(uint32_t hint, const HintObject& object) {
  // A view may remove itself or another view from inside OnHint; walk a copy
  // and skip any view that is gone by the time its turn comes.
  const std::vector<DocumentView*> snapshot = views_;
  const uint64_t generation = generation_;
  for (DocumentView* view : snapshot) {
    if (generation_ != generation && !HasView(view)) continue;
    view->OnHint(hint, object);
  }
}
