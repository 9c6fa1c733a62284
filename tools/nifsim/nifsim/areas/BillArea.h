// The bill menu ("GO BILL"). The usage statement behind it comes later.
#pragma once

#include "nifsim/areas/MenuArea.h"

namespace nifsim {

class BillArea : public MenuArea {
 public:
  BillArea() : MenuArea(Text::BillMenu) {}
  static void Enter(Session& s);
  const char* name() const override { return "bill"; }
};

}  // namespace nifsim
