/*
 * Registers the top-level commands in the constructor and sends GO on to the place its argument
 * names. The handlers work on the Session they are handed, and the class adds no fields of its
 * own. SET, TT and MAIL end by prompting, while the places reached through GO take over the line
 * through their own Enter or Run. Numbers and ranges typed here go to the notices, a single number
 * by way of its decimal text.
 */
#include "nifsim/areas/TopArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/BPlusTestCommand.h"
#include "nifsim/areas/BillArea.h"
#include "nifsim/areas/ClipArea.h"
#include "nifsim/areas/ForumArea.h"
#include "nifsim/areas/ForumListArea.h"
#include "nifsim/areas/GateArea.h"
#include "nifsim/areas/HomePartyMenuArea.h"
#include "nifsim/areas/MailArea.h"
#include "nifsim/areas/NoticesArea.h"
#include "nifsim/areas/PasswordArea.h"
#include "nifsim/areas/PatioMenuArea.h"

namespace nifsim {

TopArea::TopArea() {
  command("GO", Go);
  command("TT", [](Session& s, const std::string&) {
    s.toTop();
    s.prompt();
  });
  command("BYE", [](Session& s, const std::string&) { s.logOut(); });
  command("SET", [](Session& s, const std::string& arg) {
    if (!s.setTerminalOption(arg)) return s.refuse(Text::UnknownCommand);
    s.prompt();
  });
  command("MAIL", [](Session& s, const std::string&) {
    // The return to the top comes before the push, so mail is entered from the top level whichever
    // area the command was typed in.
    s.toTop();
    s.push(std::make_unique<MailArea>());
    s.prompt();
  });
  // Leaves by exception, so nothing after the handler runs and the code that catches Relogin
  // decides what the line sees next.
  command("LOG", [](Session&, const std::string&) { throw Session::Relogin{}; });
  command("BPLDOW", BPlusTestCommand::Download);
  command("BPLUPL", BPlusTestCommand::Upload);
}

bool TopArea::number(Session& s, int n) { return NoticesArea::Show(s, std::to_string(n)); }
bool TopArea::text(Session& s, const std::string& ranges) { return NoticesArea::Show(s, ranges); }

std::string TopArea::prompt(Session& s) const {
  std::string p = "\r\n";
  if (s.menus()) p += T(Text::TopMenu) + "\r\n";
  return p + T(Text::PromptTop);
}

void TopArea::Go(Session& s, const std::string& arg) {
  // Upper case and the loss of trailing blanks make "flist  " match FLIST; leading blanks are
  // kept.
  std::string where = UpperAscii(arg);
  while (!where.empty() && where.back() == ' ') where.pop_back();
  if (where == "NIF") return GateArea::Enter(s);
  if (where == "PATIO") return PatioMenuArea::Enter(s);
  if (where == "HP") return HomePartyMenuArea::Enter(s);
  if (where == "BILL") return BillArea::Enter(s);
  if (where == "NEW") return NoticesArea::Enter(s);
  if (where == "CLIP") return ClipArea::Enter(s);
  if (where == "PASSWORD") return PasswordArea::Run(s);
  if (where == "FLIST") return ForumListArea::Enter(s);
  // Forums are tried after the fixed places, so a forum called MAIL can be reached from here but
  // one called NEW cannot.
  if (ForumArea::Enter(s, where)) return;
  // An unknown place: the host stays where it was and answers with the top prompt.
  s.line(T(Text::NoSuchForum));
  // Sends only the prompt text, not the result of prompt(), so the top menu is left out even while
  // menus are on.
  s.line(T(Text::PromptTop));
}

}  // namespace nifsim
