/*
 * Shows a forum's rooms and passes a typed number on to RoomArea. Entering copies the rooms, goes
 * back to the forum and pushes the folder there, then sends the list and prompt. An unknown forum
 * leaves the copy empty, so only the header appears.
 */
#include "nifsim/areas/ConferenceFolderArea.h"

#include <algorithm>

#include "nifsim/ColumnWriter.h"
#include "nifsim/Session.h"
#include "nifsim/areas/RoomArea.h"

namespace nifsim {

void ConferenceFolderArea::Enter(Session& s, const std::string& shortName) {
  std::deque<Room> rooms;
  {
    auto w = s.world();
    if (const Forum* f = w->findForum(shortName)) rooms = f->rooms;
  }
  s.popTo("forum");
  s.push(std::make_unique<ConferenceFolderArea>(shortName));
  SendRoomList(s, rooms);
  s.prompt();
}

void ConferenceFolderArea::SendRoomList(Session& s, const std::deque<Room>& rooms) {
  // Sorts pointers, which leaves the caller's rooms in their own order and avoids copying them.
  std::vector<const Room*> sorted;
  for (const auto& r : rooms) sorted.push_back(&r);
  std::sort(sorted.begin(), sorted.end(), [](const Room* a, const Room* b) { return a->number < b->number; });
  s.send(Text::RoomListHeader);
  for (const Room* r : sorted) {
    ColumnWriter c;
    // Room 7 gets a space and "7", room 12 gets "1" and "2", so the units stay in column 1.
    c.put(0, r->number >= 10 ? std::to_string(r->number / 10 % 10) : " ");
    c.put(1, std::to_string(r->number % 10));
    c.number(3, r->listedCount(), 7).number(12, r->unread, 4).put(20, r->date, 5).put(28, r->name);
    s.line(c.line());
  }
}

std::string ConferenceFolderArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

bool ConferenceFolderArea::number(Session& s, int n) {
  // A local copy keeps the name valid even if entering the room removes this area.
  std::string sn = short_;
  RoomArea::Enter(s, RoomArea::Owner::Forum, sn, n);
  return true;
}

}  // namespace nifsim
