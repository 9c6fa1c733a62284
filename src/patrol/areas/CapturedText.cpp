/*
 * Trims a text captured from the host and appends it to a place's message list unless it repeats
 * the last one kept. Cutting must come before storing, and with the same settings each time, since
 * the comparison is byte for byte. The body is written first and the record after it, so a failed
 * write leaves no entry without its text.
 */
#include "patrol/areas/CapturedText.h"

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

// "リアルタイム会議ステータスチャンネル (人数)" and its line end.
constexpr std::string_view kRealtimeStatus =
    "\x83\x8a\x83\x41\x83\x8b\x83\x5e\x83\x43\x83\x80\x89\xef\x8b\x63\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58\x83"
    "\x60\x83\x83\x83\x93\x83\x6c\x83\x8b\x20\x28\x90\x6c\x90\x94\x29\r\n";

int CountLineEnds(std::string_view text) {
  int n = 0;
  for (char c : text)
    if (c == '\n') ++n;
  return n;
}

// An unfinished last line counts too: "a\nb" has two lines, "a\n" one, an empty text none.
int LineCount(std::string_view text) {
  int lines = CountLineEnds(text);
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace

std::string CutCapturedText(std::string_view text, bool forum, int skipHead, int skipTail) {
  std::string out(text);
  if (forum) {
    for (int i = 0; i < 2 && out.size() >= 2 && out.find('\n') == 1; ++i) out.erase(0, 2);
    const size_t status = out.find(kRealtimeStatus);
    if (status != std::string::npos) {
      // The status string includes its own line end, so this finds the end of the line after it.
      // Without one, everything from the status line on goes.
      const size_t next = out.find('\n', status + kRealtimeStatus.size());
      out.erase(status, next == std::string::npos ? std::string::npos : next + 1 - status);
    }
  }
  skipHead = skipHead > 0 ? skipHead : 0;
  skipTail = skipTail > 0 ? skipTail : 0;
  // With skipHead 1 and skipTail 2, three line ends leave the text whole; four lines a, b, c, d
  // become just b.
  if (CountLineEnds(out) <= skipHead + skipTail) return out;
  if (skipHead > 0) out.erase(0, out.find('\n') + 1);
  if (skipTail > 0) {
    for (int i = 0; i < skipTail && !out.empty(); ++i) {
      // The last line's own end goes first; otherwise rfind would find that one and cut nothing.
      if (out.back() == '\n') {
        out.pop_back();
        if (!out.empty() && out.back() == '\r') out.pop_back();
      }
      const size_t last = out.rfind('\n');
      out.resize(last == std::string::npos ? 0 : last + 1);
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
  }
  return out;
}

int StoreCapturedTextIn(CItemArray* list, std::string_view text, bool homeParty, const char* title, FILETIME now,
                        int patrol) {
  if (!list || text.empty()) return -1;
  // Index 0 is the list's head, so the search and the comparison below stay above it.
  int last = list->GetCount() - 1;
  if (homeParty)
    while (last > 0 && list->GetNumber(last) != 0) --last;
  if (last > 0 && list->GetKind(last) == KIND_MESSAGE && list->GetNumber(last) == 0 && list->GetSize(last) > 0) {
    std::string stored;
    list->GetBodyText(&stored, last);
    if (stored == text) return -1;
  }
  // Taken before the write, while the position is still where this body begins.
  const int offset = list->GetDataPosition();
  const int written = list->WriteDataString(text);
  if (offset < 0 || written < 0) return -3;
  CItem item;
  item.m_nKind = KIND_MESSAGE;
  item.m_nNumber = 0;
  item.m_nOffset = offset;
  item.m_nSize = written;
  item.m_nLines = LineCount(text);
  item.m_time = now;
  item.m_nExtra = -1;
  item.m_nPatrol = patrol;
  item.SetTitle(title);
  CItemRecord rec;
  rec.m_pItem = &item;
  // The parent is the head at index 0; an empty list has none, hence -1.
  rec.m_nIndex = list->GetCount() > 0 ? 0 : -1;
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES |
                 ITEM_FIELD_TIME | ITEM_FIELD_EXTRA | ITEM_FIELD_PATROL | ITEM_FIELD_TITLE;
  return list->AppendItem(&rec);
}
