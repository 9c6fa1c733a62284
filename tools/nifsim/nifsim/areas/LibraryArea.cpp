#include "nifsim/areas/LibraryArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void LibraryArea::Enter(Session& s, const std::string& shortName, int number) {
  std::string libName;
  bool found = false;
  {
    auto w = s.world();
    if (const Forum* f = w->findForum(shortName))
      if (const Library* l = f->findLibrary(number)) {
        libName = l->name;
        found = true;
      }
  }
  if (!found) {
    s.line(T(Text::NoSuchLibrary));
    s.line(T(Text::PromptTop));
    return;
  }
  s.popTo("forum");
  s.push(std::make_unique<LibraryArea>());
  s.send(HostText::Fill(Text::LibraryText, {std::to_string(number), libName}));
  s.prompt();
}

std::string LibraryArea::prompt(Session&) const { return "\r\n" + T(Text::PromptLib); }

}  // namespace nifsim
