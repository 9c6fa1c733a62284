// The home-party menu ("GO HP"): "1" asks for the owner's ID (empty: the
// user's own) and leads on to that home party.
#pragma once

#include "nifsim/areas/MenuArea.h"

namespace nifsim {

class HomePartyMenuArea : public MenuArea {
 public:
  HomePartyMenuArea() : MenuArea(Text::HpMenu) {}
  static void Enter(Session& s);

  const char* name() const override { return "home party menu"; }
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
