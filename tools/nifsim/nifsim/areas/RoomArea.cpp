#include "nifsim/areas/RoomArea.h"

#include <optional>

#include "nifsim/Session.h"

namespace nifsim {

RoomArea::RoomArea(Owner owner, std::string key, char mode, bool readOnly)
    : owner_(owner), mode_(mode), readOnly_(readOnly) {
  command("RX", [owner, key](Session& s, const std::string& arg) {
    int n = 0;
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    Enter(s, owner, key, n);
  });
}

void RoomArea::Enter(Session& s, Owner owner, const std::string& key, int number) {
  std::optional<Room> room;
  {
    auto w = s.world();
    const Room* r = nullptr;
    if (owner == Owner::Forum) {
      if (const Forum* f = w->findForum(key)) r = f->findRoom(number);
    } else if (const Patio* p = w->findPatio(key)) {
      r = p->findRoom(number);
    }
    if (r) room = *r;
  }
  if (!room) {
    s.line(T(Text::NoSuchRoom));
    s.line(T(Text::PromptTop));
    return;
  }
  s.popTo(owner == Owner::Forum ? "forum" : "patio");
  s.push(std::make_unique<RoomArea>(owner, key, room->mode, owner == Owner::Forum && room->readOnly));
  std::vector<std::string> lines = room->opening;
  if (lines.empty()) lines.push_back(HostText::Fill(Text::RoomText, {std::to_string(number), room->name}));
  s.page(lines, PagerSpec{});
  s.prompt();
}

std::string RoomArea::prompt(Session&) const {
  std::string p = "\r\n";
  if (readOnly_) p += T(Text::ReadOnly) + "\r\n";
  if (owner_ == Owner::Patio) return p + T(mode_ == 'P' ? Text::PromptPatioP : Text::PromptPatioN);
  return p + T(mode_ == 'P' ? Text::PromptCcsP : Text::PromptCcsN);
}

}  // namespace nifsim
