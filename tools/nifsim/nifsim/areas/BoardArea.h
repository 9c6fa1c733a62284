// A forum's bulletin board ("BUL" at the forum; "BBS>") and its
// announcements ("ANN" at the forum). Both list their titles and then take
// ranges of numbers ("3-5,9") at the "＞" after the list: the articles
// follow one another with "next>" between them and "＞" after the last;
// "E" or an empty line goes back to the area's prompt, and any other
// command is taken there as well.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nifsim/Area.h"

namespace nifsim {

class BoardArea : public Area {
 public:
  explicit BoardArea(std::string shortName);
  // "ANN" at the forum.
  static void Announcements(Session& s, const std::string& shortName);
  // "BUL" at the forum.
  static void Enter(Session& s, const std::string& shortName);
  // "3-5,9" as its numbers in order; nullopt for any other text.
  static std::optional<std::vector<int>> Ranges(const std::string& text);

  const char* name() const override { return "board"; }
  std::string prompt(Session& s) const override;

 private:
  std::string short_;
};

}  // namespace nifsim
