#include "nifsim/areas/BillArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void BillArea::Enter(Session& s) {
  s.toTop();
  s.push(std::make_unique<BillArea>());
  s.line(T(Text::BillMenu));
  s.line(T(Text::PromptTop));
}

std::string BillArea::prompt(Session& s) const {
  return "\r\n" + (s.menus() ? T(Text::BillMenu) + "\r\n" : std::string()) + T(Text::PromptTop);
}

}  // namespace nifsim
