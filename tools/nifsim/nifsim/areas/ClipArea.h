// The clipping service ("GO CLIP"): its menu; "3" lists the news categories
// and stands in that list (ClipNewsArea), where a number enters a category;
// a category number typed at the menu itself enters it as well.
#pragma once

#include "nifsim/areas/MenuArea.h"

namespace nifsim {

class ClipArea : public MenuArea {
 public:
  ClipArea() : MenuArea(Text::ClipMenu) {}
  static void Enter(Session& s);
  const char* name() const override { return "clipping"; }
  bool number(Session& s, int n) override;
};

// The list of news categories after "3": rows "1. name (count)" after the
// row's mark, and "＞"; a number enters that category.
class ClipNewsArea : public Area {
 public:
  const char* name() const override { return "clip news"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;
};

}  // namespace nifsim
