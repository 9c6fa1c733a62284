// The room and library list rows, the title list's header and lines and the
// two message header lines on arbitrary host text cut into lines: every rule
// reads only inside its row, and what it gives back comes from the row.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "patrol/areas/RoomRows.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (size_t at = 0;;) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  // Rows with the tens digit carried from the byte that ended the row before.
  char tens = lines.front().empty() ? ' ' : lines.front()[0];
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view row = lines[i];
    if (i == 0 && !row.empty()) row.remove_prefix(1);
    CRoomRows::Row r;
    if (CRoomRows::ParseRoomRow(row, tens, &r)) {
      Check(r.number >= 0 && r.number <= 99);
      Check(r.name.size() <= row.size());
      Check(r.count >= 0 && r.fresh >= 0);
    }
    if (CRoomRows::ParseLibraryRow(row, &r)) {
      Check(r.number >= 0 && r.number <= 99);
      Check(r.name.size() <= row.size());
    }
    tens = lines[i].empty() ? ' ' : lines[i].back();
  }
  const CRoomRows::TitleColumns columns = CRoomRows::ParseTitleHeader(lines.front());
  for (const std::string_view line : lines) {
    CRoomRows::TitleLine t;
    if (CRoomRows::ParseTitleLine(line, columns, &t)) {
      Check(t.number > 0);
      Check(t.id.size() <= 8 && t.title.size() <= line.size());
      Check(t.link >= 0 && t.comments >= 0);
    }
  }
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    CRoomRows::MessageHead head;
    if (!CRoomRows::ParseMessageHead(lines[i], &head)) continue;
    Check(head.id.size() <= 8 && head.handle.size() <= 16 && head.title.size() <= lines[i].size());
    CRoomRows::MessageInfo info;
    CRoomRows::ParseMessageInfo(lines[i + 1], &info);
    Check(info.room >= -1 && info.room <= 99);
    Check(info.link >= 0 && info.comments >= 0);
  }
  return 0;
}
