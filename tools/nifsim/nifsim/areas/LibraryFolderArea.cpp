/*
 * Shows a forum's libraries sorted by number and lets the client enter one or search one from a
 * date. Enter puts the folder directly above the forum. A number hands over to LibraryArea::Enter,
 * which replaces the folder, while SEA LIB uses LibraryArea's static helpers and keeps the folder
 * on the stack.
 */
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
    // A copy can be sorted without changing the forum's own order and written out without the
    // lock.
    if (const Forum* f = w->findForum(shortName)) libs = f->libraries;
  }
  // An unknown forum gets the same answer as one without libraries, before the stack is touched.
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
    c.put(0, std::string(1, l.mark)).number(2, l.number, 2).number(5, l.listedCount(), 5).number(13, l.fresh, 4);
    c.put(20, l.date, 5).put(28, l.name);
    s.line(c.line());
  }
  s.prompt();
}

std::string LibraryFolderArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

bool LibraryFolderArea::number(Session& s, int n) {
  // LibraryArea::Enter takes the name by reference and still uses it after popTo("forum"), when
  // this folder and its short_ may be gone; hence the copy.
  std::string sn = short_;
  LibraryArea::Enter(s, sn, n);
  return true;
}

bool LibraryFolderArea::text(Session& s, const std::string& line) {
  const std::string upper = UpperAscii(line);
  if (upper.rfind("SEA LIB:", 0) != 0) return false;
  std::string arg = upper.substr(8);
  std::string since;
  // For "SEA LIB:3 DT:>240305" the blank before DT is at 1, so since becomes "240305" and arg "3".
  // Without a DT part since stays empty and all files are listed.
  const size_t dt = arg.find(" DT:>");
  if (dt != std::string::npos) {
    since = arg.substr(dt + 5);
    arg = arg.substr(0, dt);
  }
  int n = 0;
  if (!Number(arg, &n)) return false;
  std::vector<std::string> lines;
  std::string error;
  int page = 0;
  bool footer = false;
  {
    auto w = s.world();
    const Forum* f = w->findForum(short_);
    const Library* l = f ? f->findLibrary(n) : nullptr;
    if (l) {
      lines = LibraryArea::FileLines(*l, since);
      error = l->listError;
      page = l->listPage;
      footer = l->listFooter;
    }
  }
  // These three would make ListError leave the folder, show the library's prompt or wait for a
  // reply. Any other non-empty text takes its last branch, the missing file.
  if (error == "FORUM>" || error == "LIB>" || error == "処理") error = "◆";
  if (LibraryArea::ListError(s, error)) return true;
  if (lines.empty()) {
    s.prompt();
    return true;
  }
  s.line(HostText::Fill(Text::FileSearchHead, {std::to_string(n)}));
  LibraryArea::SendList(s, lines, page, footer);
  return true;
}

}  // namespace nifsim
