/*
 * Shows the menu in front of the service: 1 goes to the top and prompts there, 2 shows the menu
 * again, and other numbers are reported as not handled.
 */
#include "nifsim/areas/GateArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void GateArea::Enter(Session& s) {
  s.toTop();
  s.push(std::make_unique<GateArea>());
  s.line(T(Text::GateMenuHead));
  s.line(T(Text::EnterService));
  s.line(T(Text::GateMenuTail));
  s.line(T(Text::PromptTop));
}

std::string GateArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

bool GateArea::number(Session& s, int n) {
  if (n == 1) {
    s.toTop();
    s.line(T(Text::ServiceTop));
    s.prompt();
    return true;
  }
  if (n == 2) {
    Enter(s);
    return true;
  }
  return false;
}

}  // namespace nifsim
