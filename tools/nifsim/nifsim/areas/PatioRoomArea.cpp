/*
 * Enters a patio room and picks its prompt by the room's mode. Enter copies the room while it
 * holds the world, then changes the area stack and sends the text from that copy.
 */
#include "nifsim/areas/PatioRoomArea.h"

#include "nifsim/Session.h"

namespace nifsim {

PatioRoomArea::PatioRoomArea(std::string owner, char mode) : mode_(mode) {
  command("RX", [owner](Session& s, const std::string& arg) {
    int n = 0;
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    Enter(s, owner, n);
  });
}

void PatioRoomArea::Enter(Session& s, const std::string& owner, int number) {
  Room room;
  bool found = false;
  {
    auto w = s.world();
    if (Patio* p = w->findPatio(owner))
      if (const Room* r = p->findRoom(number)) {
        room = *r;
        found = true;
      }
  }
  if (!found) {
    s.line(T(Text::NoSuchRoom));
    s.line(T(Text::PromptTop));
    return;
  }
  // Drops the room being left, so moving about with "RX" does not pile up rooms on the stack.
  s.popTo("patio");
  s.push(std::make_unique<PatioRoomArea>(owner, room.mode));
  std::vector<std::string> lines = room.opening;
  // A room without an opening shows its number and name instead.
  if (lines.empty()) lines.push_back(HostText::Fill(Text::RoomText, {std::to_string(number), room.name}));
  s.page(lines, PagerSpec{});
  s.prompt();
}

std::string PatioRoomArea::prompt(Session&) const {
  return "\r\n" + T(mode_ == 'P' ? Text::PromptPatioP : Text::PromptPatioN);
}

}  // namespace nifsim
