// A forum's library folder after "LIB": the library list and "＞"; a library
// number enters a library. A forum without libraries says so and stays.
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

class LibraryFolderArea : public Area {
 public:
  explicit LibraryFolderArea(std::string shortName) : short_(std::move(shortName)) {}
  static void Enter(Session& s, const std::string& shortName);

  const char* name() const override { return "library folder"; }
  std::string prompt(Session&) const override;
  bool number(Session& s, int n) override;
  // "SEA LIB:n" or "SEA LIB:n DT:>yymmdd": the files found, then "＞".
  bool text(Session& s, const std::string& line) override;

 private:
  std::string short_;
};

}  // namespace nifsim
