// An area that is a numbered menu of the service (patio, home party, bill,
// clipping): on entry the menu and "＞"; its prompt repeats the menu while
// menus are on. What the numbers do is the subclass's business.
#pragma once

#include <memory>

#include "nifsim/Area.h"
#include "nifsim/HostText.h"

namespace nifsim {

class MenuArea : public Area {
 public:
  explicit MenuArea(Text menu) : menu_(menu) {}
  std::string prompt(Session& s) const override;

 protected:
  // Goes to the top, stands in `area` and shows its menu.
  static void Open(Session& s, std::unique_ptr<MenuArea> area);

 private:
  Text menu_;
};

}  // namespace nifsim
