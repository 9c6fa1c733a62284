// The clipping service ("GO CLIP"): its menu, and a category number to enter
// a category.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class ClipArea : public Area {
 public:
  static void Enter(Session& s);
  const char* name() const override { return "clipping"; }
  std::string prompt(Session& s) const override;
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
