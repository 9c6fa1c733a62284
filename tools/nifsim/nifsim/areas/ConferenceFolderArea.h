// A forum's conference folder after "MES": the room list, "＞", and a room
// number to enter a room. Also writes the room list a patio shows.
#pragma once

#include <deque>
#include <string>

#include "nifsim/Area.h"
#include "nifsim/World.h"

namespace nifsim {

class ConferenceFolderArea : public Area {
 public:
  explicit ConferenceFolderArea(std::string shortName) : short_(std::move(shortName)) {}
  static void Enter(Session& s, const std::string& shortName);
  // The header line and one line per room (tens digit at byte 0, units at 1,
  // counts at 3-9 and 12-15, date at 20-24, name from 28), without a line end after the last.
  static void SendRoomList(Session& s, const std::deque<Room>& rooms);

  const char* name() const override { return "conference folder"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;

 private:
  std::string short_;
};

}  // namespace nifsim
