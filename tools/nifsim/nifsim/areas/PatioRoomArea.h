// One room of a patio: "PATIO(N)>" or "PATIO(P)>"; "RX n" moves on.
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

class PatioRoomArea : public Area {
 public:
  PatioRoomArea(std::string owner, char mode);
  // An unknown room leaves the host where it was.
  static void Enter(Session& s, const std::string& owner, int number);

  const char* name() const override { return "patio room"; }
  std::string prompt(Session&) const override;

 private:
  char mode_;
};

}  // namespace nifsim
