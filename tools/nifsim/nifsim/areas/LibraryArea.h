// One library of a forum: its title line on entry and "LIB>"; its file
// list ("DIR", "SCA DT:yymmdd"). After a listing the host stands in the
// forum again, so the client enters the library anew.
#pragma once

#include <string>
#include <vector>

#include "nifsim/Area.h"

namespace nifsim {

struct Library;

class LibraryArea : public Area {
 public:
  LibraryArea(std::string shortName, int number) : short_(std::move(shortName)), number_(number) {}
  // "LIB n" or "n" at the folder; an unknown library leaves the host where it was.
  static void Enter(Session& s, const std::string& shortName, int number);
  // The file lines of a library from a date ("yymmdd", empty for all),
  // and the listing fault it holds.
  static std::vector<std::string> FileLines(const Library& library, const std::string& since);
  // A listing fault's answer; false when the library holds none.
  static bool ListError(Session& s, const std::string& error);
  // The lines, paged, the footer when asked, and "\r\n＞".
  static void SendList(Session& s, const std::vector<std::string>& lines, int page, bool footer);

  const char* name() const override { return "library"; }
  std::string prompt(Session&) const override;
  bool text(Session& s, const std::string& line) override;

 private:
  void List(Session& s, const std::string& since);
  // "DOW n" and "DOW n PROT:BPL": the data header, then "E" or "1" and the B Plus download.
  void Dow(Session& s, const std::string& arg);
  // "UPL TYPE:t PROT:BPL": the data name, search keys, description and the B Plus upload.
  void Upl(Session& s);

  std::string short_;
  int number_;
};

}  // namespace nifsim
