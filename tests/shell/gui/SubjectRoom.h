// A conference room written through CItemArray as a patrol stores it: each
// message's body in the list's body file, then its record appended under
// its parent. Threads of four messages and a post reservation, with read,
// marked and new entries, for the subject tree's tests, picture and bench.
#pragma once

#include <string>

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace subjectroom {

struct Writer {
  CItemArray& list;
  int number = 0;

  // The new entry's index; kind -14 gets no number and no body.
  int Add(int parent, int kind, const std::string& title, const std::string& body = "", int patrol = 0,
          const char* name = "name") {
    const bool message = kind != KIND_POST_TO_SEND;
    const int offset = list.GetDataPosition();
    const int size = body.empty() ? 0 : list.WriteDataString(body);
    const int n = message ? ++number : 0;
    CItem item(parent, -1, n, offset, "ABC01234", title.c_str(), kind, body.empty() ? 0 : 1,
               FILETIME{0x10000000u + static_cast<DWORD>(number), 0x01D00000u}, "", name, 0, 0, 0);
    item.m_nSize = size;
    item.m_nPatrol = patrol;
    CItemRecord rec;
    rec.m_nIndex = parent;
    rec.m_pItem = &item;
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                   ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_TIME | ITEM_FIELD_PATROL;
    return list.AppendItem(&rec);
  }
};

// Groups of five: a message, a reply to it, a reply to that, a second reply
// to the first and a post reservation under the first. Every third message
// is read, every seventh marked, every eleventh new (of patrol newPatrol).
inline void Fill(CItemArray& list, int entries, int newPatrol) {
  if (list.OpenDataFile() != 0) return;
  Writer w{list};
  int top = 0;
  for (int i = 0; i < entries; ++i) {
    const int step = i % 5;
    const std::string n = std::to_string(i);
    const int parent = step == 0 ? 0 : step == 2 ? list.GetCount() - 1 : top;
    const int kind = step == 4 ? KIND_POST_TO_SEND : KIND_MESSAGE;
    const int index = w.Add(parent, kind, "title " + n, kind == KIND_MESSAGE ? "body " + n + "\r\n" : "",
                            i % 11 == 0 ? newPatrol : 0);
    if (step == 0) top = index;
    if (kind == KIND_MESSAGE && i % 3 == 0) list.MarkRead(index);
    if (i % 7 == 0) list.SetMark(index);
  }
  list.CloseDataFile();
}

}  // namespace subjectroom
