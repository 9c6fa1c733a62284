// The bill menu ("GO BILL"). The usage statement behind it comes later.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class BillArea : public Area {
 public:
  static void Enter(Session& s);
  const char* name() const override { return "bill"; }
  std::string prompt(Session& s) const override;
};

}  // namespace nifsim
