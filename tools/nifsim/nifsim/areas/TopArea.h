// The service's top level: "＞" (after the top menu while menus are on) and
// the commands that work anywhere: GO, TT, BYE, SET, MAIL and LOG (and the
// B Plus test commands while the world switches them on).
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class TopArea : public Area {
 public:
  TopArea();
  const char* name() const override { return "top"; }
  std::string prompt(Session& s) const override;
  // Numbers of the weekly notices the banner listed.
  bool number(Session& s, int n) override;
  bool text(Session& s, const std::string& ranges) override;

 private:
  static void Go(Session& s, const std::string& arg);
};

}  // namespace nifsim
