/*
 * Finds the patio the user names and settles the way in before PatioArea::Open takes over. The
 * patio is copied while the world is held, so the password question waits without holding it.
 */
#include "nifsim/areas/PatioMenuArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/PatioArea.h"

namespace nifsim {

void PatioMenuArea::Enter(Session& s) { Open(s, std::make_unique<PatioMenuArea>()); }

bool PatioMenuArea::number(Session& s, int n) {
  if (n == 1) {
    s.prompt();
    return true;
  }
  if (n != 2) return false;
  std::string owner = s.ask(Text::OwnerQuestion);
  // Typing one's own ID works like an empty answer and skips the password.
  bool own = owner.empty() || SameNoCase(owner, s.userId());
  std::optional<Patio> patio;
  {
    auto w = s.world();
    if (Patio* p = w->findPatio(own ? s.userId() : owner)) patio = *p;
  }
  if (own) {
    if (!patio || !patio->setUp) {
      // The answer is read and dropped.
      s.ask(Text::PatioNotSet);
      s.prompt();
      return true;
    }
    PatioArea::Open(s, *patio);
    return true;
  }
  if (!patio) {
    s.line(T(Text::NoPatio));
    s.line(T(Text::PromptTop));
    return true;
  }
  std::string password = s.ask(Text::PasswordAsk, Wire::Echo::Secret);
  if (password != patio->password) {
    s.line(T(Text::WrongPassword));
    s.line(T(Text::PromptTop));
    return true;
  }
  PatioArea::Open(s, *patio);
  return true;
}

}  // namespace nifsim
