// The request record by which callers append, update and match list records
// without a long argument list: a source record, a field mask and an index.
// It owns nothing; the record and the list it names live elsewhere.
#pragma once

#include <cstdint>

#include "platform/Win32Types.h"
#include "store/Item.h"

class CItemArray;

struct CItemRecord {
  int32_t m_nIndex = -1;               // append: the parent index; update: the entry index
  CItem* m_pItem = nullptr;            // the source record (not owned)
  CItemArray* m_pList = nullptr;       // the list the record belongs to
  DWORD m_dwMask = 0;                  // ITEM_FIELD bits, ITEM_FIELD_LIST_VALUE, ITEM_FIELD_OTHER_PATROL
  int32_t m_nListValue = 0;            // with ITEM_FIELD_LIST_VALUE: the list's new last number
  char m_szText[ITEM_NAME_SIZE] = {};  // the handle name in effect for the place
  int32_t m_nMode = 0;                 // views: 1 an entry, else 256 plus a selection kind
};
