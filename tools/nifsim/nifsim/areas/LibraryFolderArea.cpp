#include "nifsim/areas/LibraryFolderArea.h"

#include <algorithm>

#include "nifsim/ColumnWriter.h"
#include "nifsim/Session.h"
#include "nifsim/areas/LibraryArea.h"

namespace nifsim {

void LibraryFolderArea::Enter(Session& s, const std::string& shortName) {
  std::deque<Library> libs;
  {
    auto w = s.world();
    if (const Forum* f = w->findForum(shortName)) libs = f->libraries;
  }
  if (libs.empty()) {
    s.line(T(Text::NoLibraries));
    s.line(T(Text::PromptForum));
    return;
  }
  std::sort(libs.begin(), libs.end(), [](const Library& a, const Library& b) { return a.number < b.number; });
  s.popTo("forum");
  s.push(std::make_unique<LibraryFolderArea>(shortName));
  // Rows: mark at 0, number at 1-2, counts at 4-8 and 12-15, date at 19-23, name from 27.
  s.send(Text::LibraryListHeader);
  for (const auto& l : libs) {
    ColumnWriter c;
    c.put(0, std::string(1, l.mark)).number(1, l.number, 2).number(4, l.files, 5).number(12, l.fresh, 4);
    c.put(19, l.date, 5).put(27, l.name);
    s.line(c.line());
  }
  s.prompt();
}

std::string LibraryFolderArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

bool LibraryFolderArea::number(Session& s, int n) {
  std::string sn = short_;
  LibraryArea::Enter(s, sn, n);
  return true;
}

}  // namespace nifsim
