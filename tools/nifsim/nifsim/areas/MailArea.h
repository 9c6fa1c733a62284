// The mail area: "MAIL>". Its commands come with the mail list and sending.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class MailArea : public Area {
 public:
  const char* name() const override { return "mail"; }
  std::string prompt(Session&) const override;
};

}  // namespace nifsim
