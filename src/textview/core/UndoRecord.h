// One undo or redo record of a composition: how to undo the edit that made
// it. Positions are text positions counted from the first body paragraph, so
// that a record stays true when template lines are added or removed around
// the body.
#pragma once

#include <cstdint>
#include <string>

struct UndoPosition {
  int offset = 0;
  int paragraph = 0;
  bool operator==(const UndoPosition&) const = default;
};

enum UndoKind : uint32_t {
  UNDO_TYPED = 0,          // a character or Enter was typed: Backspace at the caret
  UNDO_BACKSPACE = 1,      // Backspace removed character (10 a join): insert it, caret behind
  UNDO_DELETE = 2,         // Delete removed character (10 a join): insert it, caret stays
  UNDO_INSERTED = 3,       // text was inserted: delete start..end
  UNDO_DELETED_TEXT = 5,   // a range (or a whole tag) was deleted: insert text at the caret
  UNDO_DELETED_BLOCK = 6,  // a range of 32,000 bytes or more: insert block at the caret
};
inline constexpr uint32_t UNDO_KIND_MASK = 0xFFFF;
inline constexpr uint32_t UNDO_WAS_MODIFIED = 0x10000;  // the document was modified before the edit
inline constexpr size_t kUndoBlockBytes = 32000;

struct CUndoRecord {
  UndoPosition caret;
  UndoPosition start;
  UndoPosition end;
  uint32_t kind = 0;
  uint32_t character = 0;
  std::string block;  // a deleted text of 32,000 bytes or more
  std::string text;   // a shorter one
  bool operator==(const CUndoRecord&) const = default;
};
