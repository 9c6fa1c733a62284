#include "nifsim/areas/NoticesArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void NoticesArea::Enter(Session& s) {
  bool any = !s.world()->weeklyNotices.empty();
  s.toTop();
  if (!any) {
    s.line(T(Text::NoInformation));
    s.line(T(Text::PromptTop));
    return;
  }
  s.push(std::make_unique<NoticesArea>());
  s.line(T(Text::NoticesNew));
  s.send("\r\n");
  s.send(T(Text::PromptTop));
}

std::string NoticesArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

}  // namespace nifsim
