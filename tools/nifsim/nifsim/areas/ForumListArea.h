// The forum directory ("GO FLIST"): a numbered menu of categories; a number
// shows the count of entries (or that there are none) and asks which; "ALL"
// lists every entry, each opened by "掲載数：n/m" and "■name（SHORT）", paged
// by "more>" inside long entries and "next>" between entries, and ended by
// "\r\n＞" or "。＞". A CR after the list returns to the category menu.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class ForumListArea : public Area {
 public:
  ForumListArea();
  static void Enter(Session& s);

  const char* name() const override { return "forum list"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;
  void emptyLine(Session& s) override;

 private:
  enum class State { Menu, Chosen, Listed };
  void list(Session& s, int first, int last);

  State state_ = State::Menu;
  int category_ = 0;
};

}  // namespace nifsim
