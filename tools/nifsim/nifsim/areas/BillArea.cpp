/*
 * Answers "2" by copying the statement lines out of the world and sending them as one block
 * between a head and a selection line; other numbers return false.
 */
#include "nifsim/areas/BillArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void BillArea::Enter(Session& s) { Open(s, std::make_unique<BillArea>()); }

bool BillArea::number(Session& s, int n) {
  if (n != 2) return false;
  std::vector<std::string> lines;
  {
    auto w = s.world();
    lines = w->service.statement;
  }
  s.line(T(Text::StatementHead));
  s.send("\r\n");
  std::string text;
  for (const std::string& l : lines) text += "\r\n" + l;
  s.send(text);
  s.line(T(Text::StatementSelect));
  s.prompt();
  return true;
}

}  // namespace nifsim
