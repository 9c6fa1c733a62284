#include "nifsim/areas/MailArea.h"

#include "nifsim/Session.h"

namespace nifsim {

std::string MailArea::prompt(Session&) const { return "\r\n" + T(Text::PromptMail); }

}  // namespace nifsim
