// The home-party menu ("GO HP"): "1" asks for the owner's ID (empty: the
// user's own) and leads on to that home party.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class HomePartyMenuArea : public Area {
 public:
  static void Enter(Session& s);

  const char* name() const override { return "home party menu"; }
  std::string prompt(Session& s) const override;
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
