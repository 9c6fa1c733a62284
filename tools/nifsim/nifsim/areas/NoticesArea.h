// The weekly notices ("GO NEW"): the "今週のお知らせ    NEW" line when there
// are notices, else "－現在情報はありません－" and the host stays at the top.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class NoticesArea : public Area {
 public:
  static void Enter(Session& s);
  const char* name() const override { return "notices"; }
  std::string prompt(Session&) const override;
};

}  // namespace nifsim
