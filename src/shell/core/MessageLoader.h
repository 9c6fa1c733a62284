// The read-only text of one shown entry: its body cut into display lines of
// at most 80 bytes (the line store), the caret rules over those lines, and
// the loader that fills it from a stored body, hiding uuencoded blocks and
// MIME parts, turning attachments into enclosure records and decoding Base 64
// text. No window and no store: the browser frame hands it the body bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"
#include "store/Attachments.h"  // CEnclosure

using EnclosureList = std::vector<std::unique_ptr<CEnclosure>>;

// 3,100 slots of 80 bytes in one block, reused for every entry; slots 0 to
// 3,098 hold lines. A slot whose line fills all 80 bytes has no terminator.
class CLineStore {
 public:
  static constexpr int kSlots = 3100;
  static constexpr int kSlotBytes = 80;
  static constexpr int kMaxLines = kSlots - 1;

  CLineStore();
  // Zeroes every slot.
  void Clear();
  int GetLineCount() const { return count_; }
  bool IsFull() const { return count_ >= kMaxLines; }
  // The slot's bytes up to its bounded length; empty out of range.
  std::string_view GetLine(int line) const;
  // One line of text (no line end; it ends at length or at a NUL) cut at 80
  // columns into the next free slots. An empty line fills one empty slot; a
  // piece longer than a slot goes on in the next one.
  void AddLines(const char* text, int length);

  // Caret movement by command id (the line store's half of the message
  // pane's keys): the result is held inside the lines and never on the trail
  // byte of a pair. Without lines it is (0, 0).
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const;
  void ClampPosition(int* outColumn, int* outLine, int column, int line) const;

 private:
  char* Slot(int line) { return block_.data() + static_cast<size_t>(line) * kSlotBytes; }
  std::vector<char> block_;
  int count_ = 0;
};

// What the shown entry's kind and content give: 0 nothing, 1 the line store,
// 2 the composition. No list or an entry without body that is not composed
// locally gives 0.
int MessageDisplayMode(bool hasList, int kind, int lineCount);

class CMessageLoader {
 public:
  // Loads body into lines (cleared first) and adds the attachments it finds
  // to enclosures. flags: the entry's flag word (ITEM_HAS_UUENCODE,
  // ITEM_HAS_MIME, the conversion field); boundary: the entry's file path,
  // the MIME boundary when ITEM_HAS_MIME is set. The text ends at a NUL.
  static void Load(std::string_view body, DWORD flags, std::string_view boundary, CLineStore& lines,
                   EnclosureList& enclosures);
};
