// One library of a forum: its title line on entry and "LIB>".
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

class LibraryArea : public Area {
 public:
  // "LIB n" or "n" at the folder; an unknown library leaves the host where it was.
  static void Enter(Session& s, const std::string& shortName, int number);

  const char* name() const override { return "library"; }
  std::string prompt(Session&) const override;
};

}  // namespace nifsim
