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
  // Rows: mark at 0, a blank, number at 2-3, counts at 5-9 and 13-16, date
  // at 20-24, name from 28 (the columns after the mark are those of the list).
  s.send(Text::LibraryListHeader);
  for (const auto& l : libs) {
    ColumnWriter c;
    c.put(0, std::string(1, l.mark)).number(2, l.number, 2).number(5, l.files, 5).number(13, l.fresh, 4);
    c.put(20, l.date, 5).put(28, l.name);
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
