/*
 * Lets a user into a patio and hands room numbers on to RoomArea. Open works from the patio it is
 * given and turns to the world only to add a new member; the area stack is replaced once the
 * agreement is settled, so a user who declines stays where he was.
 */
#include "nifsim/areas/PatioArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/ConferenceFolderArea.h"
#include "nifsim/areas/RoomArea.h"

namespace nifsim {

PatioArea::PatioArea(std::string owner) : owner_(std::move(owner)) {
  std::string o = owner_;
  command("RX", [o](Session& s, const std::string& arg) {
    int n = 0;
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    RoomArea::Enter(s, RoomArea::Owner::Patio, o, n);
  });
  command("MRE", [o](Session& s, const std::string& arg) { RoomArea::ReadMarked(s, RoomArea::Owner::Patio, o, arg); });
}

void PatioArea::Open(Session& s, const Patio& patio) {
  // The owner counts as a member and is not asked to agree.
  bool member = SameNoCase(patio.owner, s.userId()) || patio.findMember(s.userId());
  if (patio.agreement && !member) {
    s.line(T(Text::AgreementText));
    if (s.ask(Text::Agreement) != "1") return s.prompt();
    std::string handle = s.ask(Text::JoinName);
    if (s.ask(Text::JoinConfirm) != "1") return s.prompt();
    auto w = s.world();
    // The new member must go into the world's own patio, since `patio` is read-only here.
    if (Patio* p = w->findPatio(patio.owner)) p->members.push_back({s.userId(), handle});
  }
  s.toTop();
  s.push(std::make_unique<PatioArea>(patio.owner));
  if (!patio.opening.empty()) s.page(patio.opening, patio.pager);
  s.send("\r\n");
  ConferenceFolderArea::SendRoomList(s, patio.rooms);
  s.prompt();
}

std::string PatioArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

bool PatioArea::number(Session& s, int n) {
  std::string o = owner_;
  RoomArea::Enter(s, RoomArea::Owner::Patio, o, n);
  return true;
}

}  // namespace nifsim
