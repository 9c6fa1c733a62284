// A forum: its opening and title line on entry, "FORUM>" or its menu and "＞",
// the guest menu with the join procedure for non-members, and the forum's own
// commands (MES, LIB, SET, SEND).
#pragma once

#include <string>

#include "nifsim/Area.h"
#include "nifsim/World.h"

namespace nifsim {

class ForumArea : public Area {
 public:
  ForumArea(std::string shortName, bool guest);
  // "GO <short>" for a current or old short name; false when no such forum exists.
  static bool Enter(Session& s, const std::string& shortName);

  const char* name() const override { return "forum"; }
  std::string prompt(Session& s) const override;
  bool number(Session& s, int n) override;

 private:
  static void SendOpening(Session& s, const Forum& f, bool guest);
  static void Join(Session& s, const std::string& shortName);

  std::string short_;
  bool guest_;
};

}  // namespace nifsim
