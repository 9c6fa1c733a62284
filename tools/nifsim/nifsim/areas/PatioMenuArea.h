// The patio menu ("GO PATIO"): "2" asks for the owner's ID (empty: the
// user's own patio), then the password of another user's patio, and leads on
// to the patio with its agreement question where the patio asks one.
#pragma once

#include "nifsim/areas/MenuArea.h"

namespace nifsim {

class PatioMenuArea : public MenuArea {
 public:
  PatioMenuArea() : MenuArea(Text::PatioMenu) {}
  static void Enter(Session& s);

  const char* name() const override { return "patio menu"; }
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
