#include "nifsim/areas/ClipArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/ClipCategoryArea.h"

namespace nifsim {

void ClipArea::Enter(Session& s) { Open(s, std::make_unique<ClipArea>()); }

bool ClipArea::number(Session& s, int n) {
  ClipCategoryArea::Enter(s, n);
  return true;
}

}  // namespace nifsim
