#include "nifsim/areas/BillArea.h"

#include "nifsim/Session.h"

namespace nifsim {

void BillArea::Enter(Session& s) { Open(s, std::make_unique<BillArea>()); }

}  // namespace nifsim
