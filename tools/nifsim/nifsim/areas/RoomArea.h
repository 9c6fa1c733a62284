// One conference room of a forum: its text on entry and "CCS(N)>" or
// "CCS(P)>" (after the read-only line for a read-only room); "RX n" moves on.
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

class RoomArea : public Area {
 public:
  RoomArea(std::string shortName, char mode, bool readOnly);
  // "MES n", "n" at the folder, "RX n": an unknown room leaves the host where it was.
  static void Enter(Session& s, const std::string& shortName, int number);

  const char* name() const override { return "room"; }
  std::string prompt(Session&) const override;

 private:
  char mode_;
  bool readOnly_;
};

}  // namespace nifsim
