// The file-name helpers over arbitrary names: a cleaned name never holds '/'
// or NUL and is never "." or "..", an outside name never leaves its folder,
// and no result cuts a Shift-JIS pair.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "store/PathNames.h"

using fuzzsupport::Check;
using fuzzsupport::EndsInHalfPair;

namespace {

// Feeds one arbitrary name to each helper in turn and checks the results by their form, with no
// expected name to compare against. The checks here are shared by the long and short forms of a
// cleaned name; joined paths and 8.3 names have their own below.
void CheckCleanName(const std::string& s) {
  Check(!s.empty());
  Check(s.find('/') == std::string::npos);
  Check(s.find('\0') == std::string::npos);
  Check(s != "." && s != "..");
  Check(!EndsInHalfPair(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);

  std::string longForm = MakeFileNameSafe(name, false);
  CheckCleanName(longForm);
  std::string shortForm = MakeFileNameSafe(name, true);
  CheckCleanName(shortForm);
  // Twelve bytes is eight, a dot and three.
  Check(shortForm.size() <= 12);
  Check(shortForm.find(' ') == std::string::npos);

  std::string file = GetFileNamePart(name, NameOrigin::outside);
  Check(file.size() <= name.size());
  std::string folder = GetFolderPart(name);
  Check(folder.size() <= name.size() + 1);

  const std::string target = "/srv/q";
  std::string joined = JoinPath(target, name, NameOrigin::outside);
  if (!joined.empty()) {
    // The prefix includes the slash, so a sibling such as "/srv/qx" would not pass.
    Check(joined.compare(0, target.size() + 1, target + "/") == 0);
    std::string rest = joined.substr(target.size() + 1);
    Check(!rest.empty() && rest != "." && rest != "..");
    Check(rest.find('/') == std::string::npos);
    // A 0x5C byte is allowed only as the second half of a Shift-JIS pair, as in 0x95 0x5C; a
    // backslash standing alone fails.
    for (size_t i = rest.find('\\'); i != std::string::npos; i = rest.find('\\', i + 1))
      Check(fuzzsupport::IsTrailPosition(rest, i));
    // Joining an already joined name again must change nothing.
    Check(JoinPath(target, rest, NameOrigin::outside) == joined);
  }
  JoinPath(target, name, NameOrigin::user);

  std::string name83 = FormatName83(name);
  if (!name83.empty()) {
    // The base always fills eight bytes before the dot, so an extension of zero to three bytes
    // gives 9 to 12.
    Check(name83.size() >= 9 && name83.size() <= 12);
    Check(name83[8] == '.');
    Check(!EndsInHalfPair(name83.substr(0, 8)));
  }
  int number = GetExtensionNumber(name);
  Check(number >= -1);
  return 0;
}
