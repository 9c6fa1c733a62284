// One conference room, of a forum or of a patio: its text on entry, then
// "CCS(N)>" or "CCS(P)>" in a forum (after the read-only line for a read-only
// room), "PATIO(N)>" or "PATIO(P)>" in a patio; "RX n" moves to another room.
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

class RoomArea : public Area {
 public:
  enum class Owner { Forum, Patio };

  RoomArea(Owner owner, std::string key, char mode, bool readOnly);
  // "MES n", "n" at a room list, "RX n"; key is the forum's short name or the
  // patio owner's ID. An unknown room leaves the host where it was.
  static void Enter(Session& s, Owner owner, const std::string& key, int number);

  const char* name() const override { return "room"; }
  std::string prompt(Session&) const override;

 private:
  Owner owner_;
  char mode_;
  bool readOnly_;
};

}  // namespace nifsim
