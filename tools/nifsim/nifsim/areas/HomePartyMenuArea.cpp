#include "nifsim/areas/HomePartyMenuArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/HomePartyArea.h"

namespace nifsim {

void HomePartyMenuArea::Enter(Session& s) {
  s.toTop();
  s.push(std::make_unique<HomePartyMenuArea>());
  s.line(T(Text::HpMenu));
  s.line(T(Text::PromptTop));
}

std::string HomePartyMenuArea::prompt(Session& s) const {
  return "\r\n" + (s.menus() ? T(Text::HpMenu) + "\r\n" : std::string()) + T(Text::PromptTop);
}

bool HomePartyMenuArea::number(Session& s, int n) {
  if (n == 2) {
    s.prompt();
    return true;
  }
  if (n != 1) return false;
  HomePartyArea::Open(s, s.ask(Text::OwnerQuestion));
  return true;
}

}  // namespace nifsim
