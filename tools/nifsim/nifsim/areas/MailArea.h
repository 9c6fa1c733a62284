// The mail area: "MAIL>". The received mail of the logged-in user: "LIS"
// lists it by fixed columns, "REA <key>" shows one mail and asks for the
// action, "DOW <key> PROT:BPL" sends its attachment over B Plus and asks
// how to go on, "DEL <key>" deletes it after a question. The sending side:
// "COM", "FOR <key>" and "UPL TYPE:<t> PROT:BPL" take a mail and ask for its
// destinations, subject and confirmation, "EDI" asks for more destinations of
// the mail just sent, "MEXP" is taken, "SDL" lists the sent box, "CON SDL"
// compacts it and "CAN <ID>" cancels an unread mail to that recipient.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nifsim/Area.h"
#include "nifsim/World.h"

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
  // While an upload runs the transfer sends no prompt: the questions follow it.
  bool uploading_ = false;
  // The mail last sent, for "EDI".
  std::optional<SentMail> last_;
};

}  // namespace nifsim
