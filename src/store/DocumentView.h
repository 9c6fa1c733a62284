// What every view of the open document implements to hear about changes: the
// document calls OnHint on the UI thread for each view hint, with no sending
// view. A view must not keep pointers from the hint object after it returns.
#pragma once

#include <cstdint>

#include "store/ViewHints.h"

class DocumentView {
 public:
  virtual ~DocumentView() = default;
  virtual void OnHint(uint32_t hint, const HintObject& object) = 0;
};
