// The password change ("GO PASSWORD"): current password, new password twice;
// the world's password changes when the current one is right and both new
// ones agree. A wrong current password is refused at once or, with the
// service's refuseAtEnd, only after the confirmation. No password is echoed.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class PasswordArea : public Area {
 public:
  static void Run(Session& s);
  const char* name() const override { return "password"; }
  std::string prompt(Session&) const override;
};

}  // namespace nifsim
