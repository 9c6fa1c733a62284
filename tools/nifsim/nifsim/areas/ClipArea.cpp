/*
 * Routes numbers typed at the clipping menu or at its news list to ClipCategoryArea. The list is
 * built as one string from the world first, and its area is pushed only when there are rows to
 * show.
 */
#include "nifsim/areas/ClipArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/ClipCategoryArea.h"

namespace nifsim {

void ClipArea::Enter(Session& s) { Open(s, std::make_unique<ClipArea>()); }

bool ClipArea::number(Session& s, int n) {
  // Since 3 means the list here, category 3 can be entered only from that list.
  if (n != 3) {
    ClipCategoryArea::Enter(s, n);
    return true;
  }
  std::string rows;
  {
    auto w = s.world();
    for (const ClipCategory& c : w->clipCategories) {
      // A category without articles shows the number of its text lines instead.
      const size_t count = c.articles.empty() ? c.text.size() : c.articles.size();
      rows += "\r\n" + std::string(1, c.mark) + std::to_string(c.number) + ". " + c.name + " (" +
              std::to_string(count) + ")";
    }
  }
  if (rows.empty()) {
    s.line(T(Text::ClipNoNews));
    s.line(T(Text::PromptTop));
    return true;
  }
  s.push(std::make_unique<ClipNewsArea>());
  s.line("3:" + T(Text::ClipNewsHead));
  s.send(rows);
  s.prompt();
  return true;
}

std::string ClipNewsArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

bool ClipNewsArea::number(Session& s, int n) {
  ClipCategoryArea::Enter(s, n);
  return true;
}

}  // namespace nifsim
