/*
 * Default answer to an empty line, and the strict parser for typed numbers.
 */
#include "nifsim/Area.h"

#include "nifsim/Session.h"

namespace nifsim {

void Area::emptyLine(Session& s) { s.prompt(); }

bool Area::Number(const std::string& text, int* n) {
  // At most six digits, so std::stoi cannot overflow.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *n = std::stoi(text);
  return true;
}

}  // namespace nifsim
