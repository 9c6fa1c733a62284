// View-hint numbers and the typed hint objects that go with them: the one
// channel from the store to the views. A view can never read an index as a
// pointer, because every object kind has its own type.
#pragma once

#include <cstdint>
#include <variant>

#include "platform/Win32Types.h"

class CItem;
class CItemArray;
class CComDocHint;

// The object of an entry hint: the owning place (a record of the place tree),
// the entry index in that place's list, and whether the view keeps its selection.
struct CEntryHint {
  CItem* place = nullptr;
  int index = -1;
  BOOL keep = FALSE;
};

struct HintTreeIndex {
  int index = -1;
};
struct HintPlace {
  CItem* place = nullptr;
};
struct HintList {
  CItemArray* list = nullptr;
};
struct HintEventIndex {
  int index = -1;
};
struct HintViewTag {
  int tag = 0;
};
struct HintComposition {
  CComDocHint* hint = nullptr;
};

using HintObject = std::variant<std::monostate, CEntryHint, HintTreeIndex, HintPlace, HintList, HintEventIndex,
                                HintViewTag, HintComposition>;

// The document's view hints. Every view ignores the numbers it does not handle.
enum ViewHint : uint32_t {
  HINT_REDRAW_ALL = 0,                  // none: display options changed
  HINT_ENTRY_CHANGED = 20,              // CEntryHint
  HINT_ENTRY_ADDED = 21,                // CEntryHint
  HINT_ENTRY_DELETED = 22,              // CEntryHint
  HINT_ENTRY_REMOVING = 23,             // CEntryHint: a posted composition is about to go
  HINT_ENTRY_TITLE = 24,                // CEntryHint
  HINT_ENTRY_STATE = 25,                // CEntryHint
  HINT_ENTRY_CONTENT = 26,              // CEntryHint
  HINT_ENTRY_CHILDREN = 27,             // CEntryHint
  HINT_ENTRY_DROP = 28,                 // CEntryHint; handled by the subject tree, no sender yet
  HINT_LIST_ALL_READ = 29,              // none
  HINT_PLACE_STATE = 30,                // tree index; handled by the place tree, no sender yet
  HINT_PLACE_ADDED = 31,                // tree index
  HINT_PLACE_DELETED = 32,              // tree index
  HINT_PLACE_LIST_RESET = 33,           // place record
  HINT_PLACE_TITLE = 34,                // tree index
  HINT_PLACE_RENUMBERED = 35,           // tree index
  HINT_PLACE_PRIORITY = 36,             // tree index
  HINT_PLACE_RENAMED = 37,              // place record
  HINT_TREE_RELEASE = 38,               // none
  HINT_TREE_REBUILD = 39,               // none
  HINT_PLACE_REBUILD_BEGIN = 40,        // place record
  HINT_PLACE_NEW_MARK = 41,             // tree index
  HINT_PRIORITIES_CHANGED = 42,         // none
  HINT_PLACE_COLLAPSE = 43,             // tree index
  HINT_PLACE_REBUILD_END = 44,          // none
  HINT_PLACE_CHANGED = 45,              // tree index
  HINT_LIST_REFILL = 51,                // none; handled by the subject tree, no sender yet
  HINT_NEW_MARKS = 52,                  // none
  HINT_HANDLE_NAMES = 53,               // the place's list
  HINT_ENTRY_IMAGES = 54,               // CEntryHint
  HINT_ENCLOSURES = 55,                 // none; handled by the enclosure list, no sender yet
  HINT_ENTRY_DOWNLOADED = 56,           // CEntryHint
  HINT_QUERY_HIGHLIGHT = 60,            // none
  HINT_COMMIT_EDITS = 61,               // none
  HINT_ENTRY_REPAINT = 62,              // CEntryHint; handled by the message pane, no sender yet
  HINT_REPAINT_VIEW = 63,               // view tag recorded for the repaint
  HINT_ENTRY_REDISPLAY = 64,            // CEntryHint (keep 1)
  HINT_TEXT_CHANGED = 80,               // composition hint
  HINT_EVENT_APPENDED = 100,            // event index
  HINT_EVENT_LOG_CLEARED = 101,         // none
  HINT_EVENT_LOG_TRIMMED = 102,         // none
  HINT_EVENT_APPENDED_DROPPED = 103,    // event index
  HINT_INIT_DROP_TARGET = 0xFFFF0000u,  // none
};

// Terminal hints carry their data in the number itself: bits 31..24 the
// operation, bits 23..16 the column (0-79), bits 15..0 a ring row or a count.
enum TermHintOp : uint8_t {
  TERM_HINT_LINE_BATCH = 0x01,   // TERM_HINT_LINE when the batch added or scrolled several lines
  TERM_HINT_LINES_MOVED = 0x02,  // count of new lines taken below the last one
  TERM_HINT_SCROLL = 0x04,       // count of oldest lines dropped
  TERM_HINT_ERASE_CELL = 0x05,   // the cell at column, row
  TERM_HINT_SHOW_CARET = 0x0A,
  TERM_HINT_LINE = 0x0D,  // row changed from column on (at most one line added or scrolled)
  TERM_HINT_REDRAW = 0x0F,
};

constexpr uint32_t MakeTermHint(TermHintOp op, uint32_t column = 0, uint32_t rowOrCount = 0) {
  return uint32_t{op} << 24 | (column & 0xFFu) << 16 | (rowOrCount & 0xFFFFu);
}
// The view reads the operation as the high word masked with 0x7F00, so the
// view-wide hints (high word 0) and HINT_INIT_DROP_TARGET (0x7F) are no
// terminal operation.
constexpr uint32_t TermHintOperation(uint32_t hint) { return ((hint >> 16) & 0x7F00u) >> 8; }
constexpr uint32_t TermHintColumn(uint32_t hint) { return (hint >> 16) & 0xFFu; }
constexpr uint32_t TermHintRow(uint32_t hint) { return hint & 0xFFFFu; }
