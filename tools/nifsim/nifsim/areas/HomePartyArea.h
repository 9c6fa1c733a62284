// One home party: its opening and "HP>"; "MOV id" moves to another user's.
// Another user's home party asks for its password, again after each wrong one
// (up to five more times); the user's own asks nothing, or asks whether to
// set one up when there is none. Inside: "REA NEW" (the messages after the
// member's read pointer) and "REA n" (from n) list the messages with their
// header lines, "COM" posts one (subject, confirmation, text to "/POST"),
// "DEL n" deletes one.
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

class HomePartyArea : public Area {
 public:
  // owner: the ID whose home party this is ("REA", "COM" and "DEL" work on it).
  explicit HomePartyArea(std::string owner = "");
  // owner empty or the user's own ID: the user's own home party.
  static void Open(Session& s, const std::string& owner);

  const char* name() const override { return "home party"; }
  std::string prompt(Session&) const override;

 private:
  std::string owner_;
};

}  // namespace nifsim
