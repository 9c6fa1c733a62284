#include "nifsim/areas/ClipCategoryArea.h"

#include "nifsim/Session.h"

namespace nifsim {

ClipCategoryArea::ClipCategoryArea(bool askDelete) {
  command("E", [askDelete](Session& s, const std::string&) {
    if (askDelete) s.ask(Text::ClipDelete);
    s.popTo("clipping");
    s.line(T(Text::PromptTop));
  });
}

void ClipCategoryArea::Enter(Session& s, int number) {
  ClipCategory cat;
  bool found = false;
  {
    auto w = s.world();
    if (const ClipCategory* c = w->findClipCategory(number)) {
      cat = *c;
      found = true;
    }
  }
  if (!found) return s.refuse(Text::NoSuchCategory);
  s.push(std::make_unique<ClipCategoryArea>(cat.askDelete));
  std::vector<std::string> lines = cat.text;
  if (lines.empty()) lines.push_back(HostText::Fill(Text::ClipCategoryText, {std::to_string(number), cat.name}));
  s.page(lines, PagerSpec{});
  s.prompt();
}

std::string ClipCategoryArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

}  // namespace nifsim
