#include "patrol/areas/LibraryArea.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/LibraryPrompts.h"
#include "patrol/areas/LibraryRows.h"
#include "patrol/areas/Navigator.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

using namespace libprompt;

CLibraryArea::CLibraryArea(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

void CLibraryArea::SearchLibrary(CItemRecord* library, DWORD actions) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !library || !library->m_pItem) return;
  const bool directory = (actions & kActionDirectory) != 0;
  CItemRecord target;
  if (directory) {
    target = *library;
  } else {
    s_.GetPlace(&target, tree->GetParent(library->m_nIndex));
    if (!target.m_pItem) return;
  }
  if (CNavigator(s_, doc_).GoToPlace(&target) != 0) return;

  CItemArray* list = doc_.OpenPlaceList(library->m_pItem);
  if (!list) return;
  struct Release {
    PatrolDocument& doc;
    CItemArray* list;
    ~Release() { doc.ReleasePlaceList(list); }
  } release{doc_, list};

  const std::string since = (actions & kActionNewOnly) ? CLibraryRows::SinceDate(list->m_timeLastSearch.load()) : "";
  if (directory) {
    if (!since.empty()) {
      s_.SendCommand("SCA DT:" + since + "\r", FALSE);
      if (s_.WaitFor(kSearchKey) < 0 || s_.WaitFor(kColonLine) < 0) return;
      s_.SendCommand("\r", FALSE);
    } else {
      s_.SendCommand("DIR\r", FALSE);
    }
    const int r = s_.WaitFor(kListHead, kErrorLine, kForumLine, kLibLine, kProcessLine);
    if (r == 1) {
      s_.WaitFor(kGtLine);
      return;
    }
    if (r == 4) {
      if (s_.WaitFor(kGtLine) < 0) return;
      s_.SendCommand("E\r", FALSE);
      s_.WaitFor(kLibLine);
      return;
    }
    if (r != 0) return;
  } else {
    std::string command = "SEA LIB:" + std::to_string(tree->GetNumber(library->m_nIndex));
    if (!since.empty()) command += " DT:>" + since;
    s_.SendCommand(command + "\r", FALSE);
    const int r = s_.WaitFor(kSearchHead, kErrorLine, kGtLine);
    if (r == 1) s_.WaitFor(kGtLine);
    if (r != 0) return;
  }

  if (s_.WaitFor(kLineEnd) < 0) return;
  std::unordered_map<int, int> known;
  const int count = list->GetCount();
  for (int i = 0; i < count; ++i)
    if (list->GetKind(i) < 0 && list->GetKind(i) != KIND_UPLOAD) known.emplace(list->GetNumber(i), i);
  std::vector<CLibraryRows::FileLine> fresh;
  bool ended = false;
  for (;;) {
    std::string line;
    const int r = s_.ReadLine(&line, kGt, kMore);
    if (r < 0) break;
    if (r == 1) {
      ended = true;
      break;
    }
    if (r == 2) {
      s_.SendCommand("\r", FALSE);
      continue;
    }
    CLibraryRows::FileLine f;
    if (!CLibraryRows::ParseFileLine(line, &f)) continue;
    auto it = known.find(f.number);
    if (it != known.end()) {
      list->SetExtra(it->second, f.references);
      list->SetFlagBits(it->second, ITEM_STAR, ITEM_STAR);
      continue;
    }
    known.emplace(f.number, -1);
    fresh.push_back(std::move(f));
  }
  // The host left the library after a directory listing.
  if (directory && ended) s_.SetLibraryReentryFlag(TRUE);

  const int patrol = doc_.GetPatrolCounter();
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    CItem item;
    item.m_nKind = it->kind;
    item.m_nNumber = it->number;
    item.m_nExtra = it->references;
    item.m_nExtra2 = it->size;
    item.m_dwFlags = it->star ? ITEM_STAR : 0;
    item.m_time = it->time;
    item.SetId(it->id.c_str());
    item.SetTitle(it->name.c_str());
    item.m_nPatrol = patrol;
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = list->GetCount() > 0 ? 0 : -1;  // under the list's head
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_EXTRA | ITEM_FIELD_EXTRA2 | ITEM_FIELD_FLAGS |
                   ITEM_FIELD_TIME | ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_PATROL;
    const int index = list->AppendItem(&rec);
    if (index >= 0) s_.NotifyEntryAdded(list, index);
  }
  if (!ended) return;
  list->m_timeLastSearch = GetLocalFileTimeNow();
  list->m_bDirty = TRUE;
}
