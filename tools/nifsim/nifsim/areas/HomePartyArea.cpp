#include "nifsim/areas/HomePartyArea.h"

#include <optional>

#include "nifsim/Session.h"

namespace nifsim {

HomePartyArea::HomePartyArea() {
  command("MOV", [](Session& s, const std::string& arg) { Open(s, arg); });
}

void HomePartyArea::Open(Session& s, const std::string& owner) {
  bool own = owner.empty() || SameNoCase(owner, s.userId());
  std::optional<HomeParty> hp;
  {
    auto w = s.world();
    if (HomeParty* h = w->findHomeParty(own ? s.userId() : owner)) hp = *h;
  }
  if (own && (!hp || !hp->setUp)) {
    s.ask(Text::HpNotSet);
    s.prompt();
    return;
  }
  if (!own) {
    if (!hp) {
      s.line(T(Text::NoHomeParty));
      s.line(T(Text::PromptTop));
      return;
    }
    std::string password = s.ask(Text::PasswordAsk, Wire::Echo::Secret);
    for (int retries = 0; password != hp->password; ++retries) {
      s.line(T(Text::WrongPassword));
      if (retries == 5) {
        s.line(T(Text::PromptTop));
        return;
      }
      s.line(T(Text::PromptQuestion));
      password = s.wire().readLine(Wire::Echo::Secret).bytes;
    }
  }
  s.toTop();
  s.push(std::make_unique<HomePartyArea>());
  s.page(hp->opening, PagerSpec{});
  s.prompt();
}

std::string HomePartyArea::prompt(Session&) const { return "\r\n" + T(Text::PromptHp); }

}  // namespace nifsim
