// One clipping category: its text and "＞"; "E" leaves it, first asking the
// "記事削除" question when the category is set to ask.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class ClipCategoryArea : public Area {
 public:
  explicit ClipCategoryArea(bool askDelete);
  static void Enter(Session& s, int number);
  const char* name() const override { return "clip category"; }
  std::string prompt(Session&) const override;
};

}  // namespace nifsim
