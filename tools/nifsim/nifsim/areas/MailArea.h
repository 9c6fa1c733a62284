// The mail area: "MAIL>". The received mail of the logged-in user: "LIS"
// lists it by fixed columns, "REA <key>" shows one mail and asks for the
// action, "DOW <key> PROT:BPL" sends its attachment over B Plus and asks
// how to go on, "DEL <key>" deletes it after a question.
#pragma once

#include "nifsim/Area.h"

namespace nifsim {

class MailArea : public Area {
 public:
  MailArea();
  const char* name() const override { return "mail"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;

 private:
  // After a download the prompt is the question of how to go on.
  bool afterDownload_ = false;
};

}  // namespace nifsim
