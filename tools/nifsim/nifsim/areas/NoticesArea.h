// The weekly notices ("GO NEW"): the "今週のお知らせ    NEW" line when there
// are notices, else "－現在情報はありません－" and the host stays at the top.
#pragma once

#include <string>

#include "nifsim/Area.h"
#include "nifsim/World.h"

namespace nifsim {

class NoticesArea : public Area {
 public:
  static void Enter(Session& s);
  const char* name() const override { return "notices"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override { return Show(s, std::to_string(n)); }
  bool text(Session& s, const std::string& ranges) override { return Show(s, ranges); }

  // The header line and the rows of the notices, each after "\r\n"; empty without notices.
  static std::string Rows(const World& w);
  // The notices named by ranges ("1-3,5"), each after "\r\n" with its
  // "続き" question, the last with "表示終了". False when ranges is not a
  // range text or there are no notices.
  static bool Show(Session& s, const std::string& ranges);
};

}  // namespace nifsim
