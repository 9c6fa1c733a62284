/*
 * Builds a menu area's prompt and puts a new menu area on the session's stack.
 */
#include "nifsim/areas/MenuArea.h"

#include "nifsim/Session.h"

namespace nifsim {

std::string MenuArea::prompt(Session& s) const {
  return "\r\n" + (s.menus() ? T(menu_) + "\r\n" : std::string()) + T(Text::PromptTop);
}

void MenuArea::Open(Session& s, std::unique_ptr<MenuArea> area) {
  // Read first, because the move below leaves `area` null.
  Text menu = area->menu_;
  s.toTop();
  s.push(std::move(area));
  s.line(T(menu));
  s.line(T(Text::PromptTop));
}

}  // namespace nifsim
