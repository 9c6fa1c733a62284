/*
 * Leads from the menu to a home party: 1 passes the typed owner's ID to HomePartyArea::Open, and 2
 * only prompts again.
 */
#include "nifsim/areas/HomePartyMenuArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/HomePartyArea.h"

namespace nifsim {

void HomePartyMenuArea::Enter(Session& s) { Open(s, std::make_unique<HomePartyMenuArea>()); }

bool HomePartyMenuArea::number(Session& s, int n) {
  if (n == 2) {
    s.prompt();
    return true;
  }
  if (n != 1) return false;
  HomePartyArea::Open(s, s.ask(Text::OwnerQuestion));
  return true;
}

}  // namespace nifsim
