// One patio: its opening and room list ending in "＞"; a room number or
// "RX n" enters a room. A patio that asks for agreement takes the new
// member's handle name first.
#pragma once

#include <string>

#include "nifsim/Area.h"
#include "nifsim/World.h"

namespace nifsim {

class PatioArea : public Area {
 public:
  explicit PatioArea(std::string owner);
  static void Open(Session& s, const Patio& patio);

  const char* name() const override { return "patio"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;

 private:
  std::string owner_;
};

}  // namespace nifsim
