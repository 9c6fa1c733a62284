// Place-file names from arbitrary ids, kinds and numbers: either refused, or
// one name component of the index-name pattern (the id, '.', a kind letter,
// a number letter and a digit) that stays inside the user folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "TextFuzzSupport.h"
#include "store/NifDoc.h"

using fuzzsupport::Check;

namespace {

bool IsKindLetter(char c) { return std::strchr("0246ACEGIKMOQSUWYa", c) != nullptr && c != '\0'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int kind = static_cast<int8_t>(data[0]) % 40;
  const int number = static_cast<int16_t>(data[1] | data[2] << 8);
  const std::string id(reinterpret_cast<const char*>(data) + 4, std::min<size_t>(data[3] % 16, size - 4));
  static CNifDoc* doc = [] {
    auto* d = new CNifDoc;
    d->SetUserFolder("/srv/quorvel/ABC12345");
    return d;
  }();

  std::string name;
  const bool made = CNifDoc::MakeIndexFileName(&name, id, kind, number);
  std::string body;
  Check(doc->MakeTextFileName(&body, id, kind, number) == made);
  if (!made) {
    Check(name.empty() && body.empty());
    return 0;
  }
  Check(id.size() <= 8);
  Check(name.size() == id.size() + 4);
  Check(name.compare(0, id.size(), id) == 0);
  Check(name[id.size()] == '.');
  Check(IsKindLetter(name[id.size() + 1]));
  Check(name[id.size() + 2] >= 'A' && name[id.size() + 2] <= 'Z');
  Check(name[id.size() + 3] >= '0' && name[id.size() + 3] <= '[');
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    Check(c >= 0x20 && c != 0x7F && c != '/');
    if (c == '\\') Check(fuzzsupport::IsTrailPosition(name, i));
  }
  const std::string folder = "/srv/quorvel/ABC12345/";
  Check(body.compare(0, folder.size(), folder) == 0);
  const std::string rest = body.substr(folder.size());
  Check(!rest.empty() && rest.find('/') == std::string::npos && fuzzsupport::IsValidUtf8(rest));
  return 0;
}
