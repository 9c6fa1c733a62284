// The log import's line rules on arbitrary bytes: the input is cut into
// lines at LF; every classifier sees each line, and each header parser each
// line with the one after it. Fields come from their lines, keep to their
// widths and never end in half a character.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/areas/LogLines.h"
#include "store/DbcsText.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A field cut from a line: found in it (a subject's title and handle are
// taken apart, so only their width holds) and not ending in a lead byte.
void Field(const std::string& field, std::string_view line, size_t max, bool cut = true) {
  const bool ok = field.size() <= max && (!cut || field.empty() || line.find(field) != std::string_view::npos) &&
                  (field.empty() || GetDbcsByteClass(field.size() - 1, field) != 1);
  if (!ok)
    std::fprintf(stderr, "field [%s] (%zu bytes) of line [%.*s]\n", field.c_str(), field.size(),
                 static_cast<int>(line.size()), line.data());
  Check(ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string& next = i + 1 < lines.size() ? lines[i + 1] : std::string();
    const int column = logtext::GetRoomHeaderIdColumn(line);
    Check(column == 0 || column == 10 || column == 12);
    if (column) Check(line.size() >= static_cast<size_t>(column == 10 ? 38 : 39));
    if (logtext::IsRoomDateLine(line)) Check(line.size() >= 21);
    logtext::IsRoomPromptLine(line);
    if (logtext::IsHomePartyHeaderLine(line)) Check(line.size() >= 37);
    logtext::IsHomePartyPromptLine(line);
    if (logtext::IsMailHeaderLine(line)) Check(line.size() >= 54);
    logtext::IsMailPromptLine(line);
    const int room = logtext::RoomNumberOf(line);
    Check(room >= 0 && room <= 99);

    logtext::Header h;
    if (logtext::ParseRoomHeader(line, next, &h)) {
      Check(column != 0);
      Field(h.id, line, 8);
      Field(h.name, line, logtext::kNameBytes - 1);
      Field(h.title, line, logtext::kTitleBytes - 1);
    }
    if (logtext::ParseHomePartyHeader(line, "/", &h)) {
      Check(h.number >= 1);
      Field(h.id, line, 8);
      Field(h.name, line, logtext::kNameBytes - 1, false);
      Field(h.title, line, logtext::kTitleBytes - 1, false);
    }
    if (logtext::ParseMailHeader(line, next, &h)) {
      Field(h.userId, line, 12);
      Field(h.title, next, logtext::kTitleBytes - 1);
      if (!h.internet) Field(h.name, line, logtext::kNameBytes - 1);
    }
    logtext::ParseInternetFromLine(line, &h);
    Field(h.name, line, logtext::kNameBytes - 1);
    Check(h.userId.empty() || line.find(h.userId) != std::string::npos);
  }
  return 0;
}
