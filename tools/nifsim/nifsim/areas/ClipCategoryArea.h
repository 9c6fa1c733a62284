// One clipping category: its article list (or its text) and "＞"; range
// text reads articles, after which an empty line asks the "記事削除"
// question (and may delete the articles read); "E" leaves it, first asking
// that question when the category is set to ask.
#pragma once

#include <string>
#include <vector>

#include "nifsim/Area.h"

namespace nifsim {

class ClipCategoryArea : public Area {
 public:
  ClipCategoryArea(int number, bool askDelete);
  static void Enter(Session& s, int number);
  const char* name() const override { return "clip category"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;
  bool text(Session& s, const std::string& line) override;
  void emptyLine(Session& s) override;

 private:
  bool Read(Session& s, const std::string& ranges);

  int number_;
  std::vector<int> read_;  // the articles shown since entering
};

}  // namespace nifsim
