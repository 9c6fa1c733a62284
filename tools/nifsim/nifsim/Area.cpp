#include "nifsim/Area.h"

#include "nifsim/Session.h"

namespace nifsim {

void Area::emptyLine(Session& s) { s.prompt(); }

}  // namespace nifsim
