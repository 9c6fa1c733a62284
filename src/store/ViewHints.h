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

using HintObject = std::variant<std::monostate, CEntryHint, HintTreeIndex, HintPlace, HintList,
                                HintEventIndex, HintViewTag, HintComposition>;

enum ViewHint : uint32_t {
  HINT_ENTRY_STATE = 25,
  HINT_LIST_ALL_READ = 29,
};
