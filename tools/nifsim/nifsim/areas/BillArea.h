// The bill menu ("GO BILL"): its "2" shows the usage statement.
#pragma once

#include "nifsim/areas/MenuArea.h"

namespace nifsim {

class BillArea : public MenuArea {
 public:
  BillArea() : MenuArea(Text::BillMenu) {}
  static void Enter(Session& s);
  const char* name() const override { return "bill"; }
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
