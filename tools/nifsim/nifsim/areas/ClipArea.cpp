#include "nifsim/areas/ClipArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/ClipCategoryArea.h"

namespace nifsim {

void ClipArea::Enter(Session& s) {
  s.toTop();
  s.push(std::make_unique<ClipArea>());
  s.line(T(Text::ClipMenu));
  s.line(T(Text::PromptTop));
}

std::string ClipArea::prompt(Session& s) const {
  return "\r\n" + (s.menus() ? T(Text::ClipMenu) + "\r\n" : std::string()) + T(Text::PromptTop);
}

bool ClipArea::number(Session& s, int n) {
  ClipCategoryArea::Enter(s, n);
  return true;
}

}  // namespace nifsim
