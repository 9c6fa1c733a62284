/*
 * Keeps the mail folders in step with a listing of mail keys. FlagListedMail marks the first entry
 * found under a key, and FlagMailGoneFromHost then sweeps the folders: keyed entries without a
 * mark become gone, and the marks are dropped for the next round. The marking has to come first,
 * or the sweep takes the keyed entries for gone. Folders whose list does not open are passed over.
 */
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

// Marks unlisted keyed entries gone (their key cleared) and drops every
// listed mark. Index 0 is the list's head record.
void SweepList(CItemArray* list) {
  CItem cleared;
  CItemRecord rec;
  rec.m_pItem = &cleared;
  rec.m_dwMask = ITEM_FIELD_KEY;
  const int count = list->GetCount();
  for (int i = 1; i < count; ++i) {
    const DWORD flags = list->GetFlags(i);
    if (!(flags & ITEM_LISTED) && !list->GetKey(i).empty()) {
      list->SetFlagBits(i, ITEM_GONE, ITEM_GONE);
      rec.m_nIndex = i;
      list->UpdateItem(&rec);
    }
    // Uses the flags read before the change, so one pass both judges the entry and resets it.
    if (flags & ITEM_LISTED) list->SetFlagBits(i, 0, ITEM_LISTED);
  }
  list->m_bDirty = TRUE;
}

}  // namespace

BOOL CNifDoc::FlagListedMail(const char* key) {
  if (!key || !*key) return FALSE;
  const int count = GetPlaceCount();
  for (int i = 0; i < count; ++i) {
    if (GetPlaceKind(i) != KIND_MAIL_FOLDER) continue;
    CItemArray* list = OpenPlaceListAt(i);
    if (!list) continue;
    const int found = list->FindByKey(key);
    // Index 0 is the head record, so a match has to lie above it.
    if (found > 0) list->SetFlagBits(found, ITEM_LISTED, ITEM_LISTED);
    ReleasePlaceList(list);
    if (found > 0) return TRUE;
  }
  return FALSE;
}

void CNifDoc::FlagMailGoneFromHost() {
  const int count = GetPlaceCount();
  for (int i = 0; i < count; ++i) {
    if (GetPlaceKind(i) != KIND_MAIL_FOLDER) continue;
    CItemArray* list = OpenPlaceListAt(i);
    if (!list) continue;
    SweepList(list);
    ReleasePlaceList(list);
  }
}
