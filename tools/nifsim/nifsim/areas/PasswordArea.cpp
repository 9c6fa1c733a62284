/*
 * Asks all its questions in one run and holds the world only between them, so the user is looked
 * up again before the new password is stored.
 */
#include "nifsim/areas/PasswordArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void PasswordArea::Run(Session& s) {
  s.toTop();
  s.push(std::make_unique<PasswordArea>());
  auto finish = [&s](Text t) {
    s.pop();
    s.line(T(t));
    s.line(T(Text::PromptTop));
  };
  std::string current = s.ask(Text::CurrentPasswordAsk, Wire::Echo::Secret);
  bool right = false, atEnd = false;
  {
    auto w = s.world();
    const User* u = w->findUser(s.userId());
    right = u && !u->wrongPassword && u->password == current;
    atEnd = w->service.refuseAtEnd;
  }
  // With refuseAtEnd the questions go on, and `right` is tested again after them.
  if (!right && !atEnd) return finish(Text::PasswordRefused);
  std::string first = s.ask(Text::NewPasswordAsk, Wire::Echo::Secret);
  std::string second = s.ask(Text::NewPasswordAgain, Wire::Echo::Secret);
  // Two empty entries agree but still change nothing.
  if (!right || first.empty() || first != second) return finish(Text::PasswordNotChanged);
  {
    auto w = s.world();
    if (User* u = w->findUser(s.userId())) u->password = first;
  }
  finish(Text::PasswordChanged);
}

std::string PasswordArea::prompt(Session&) const { return "\r\n" + T(Text::PromptQuestion); }

}  // namespace nifsim
