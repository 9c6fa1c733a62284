// The menu in front of the service ("GO NIF"): its line "1. サービスに入る"
// leads to the top.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class GateArea : public Area {
 public:
  static void Enter(Session& s);
  const char* name() const override { return "gate"; }
  std::string prompt(Session& s) const override;
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
