// The clipping service ("GO CLIP"): its menu, and a category number to enter
// a category.
#pragma once

#include "nifsim/areas/MenuArea.h"

namespace nifsim {

class ClipArea : public MenuArea {
 public:
  ClipArea() : MenuArea(Text::ClipMenu) {}
  static void Enter(Session& s);
  const char* name() const override { return "clipping"; }
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
