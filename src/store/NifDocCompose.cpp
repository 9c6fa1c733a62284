// What the composition side asks of the document: the shortcut that ties a
// reply or forward reservation to the mail it answers, and the template of
// the composition being sent.
#include "store/ItemRecord.h"
#include "store/NifDoc.h"

BOOL CNifDoc::FindShortcutOf(int* place, int* entry, const CItem* item) {
  int foundPlace = -1;
  int foundEntry = -1;
  if (item && item->m_nLink != 0 && item->m_nExtra != 0) {
    const int treeIndex = FindPlaceByUniqueId(item->m_nLink);
    if (treeIndex >= 0) {
      if (CItemArray* list = OpenPlaceListAt(treeIndex)) {
        const int index = list->FindByUniqueId(item->m_nExtra);
        if (index >= 1) {
          foundPlace = treeIndex;
          foundEntry = index;
        }
        ReleasePlaceList(list);
      }
    }
  }
  if (place) *place = foundPlace;
  if (entry) *entry = foundEntry;
  return foundEntry >= 1 ? TRUE : FALSE;
}

int CNifDoc::ApplySendTemplate(const CItemRecord& request) {
  if (!m_pSendComposition) return 0;
  return m_pSendComposition->ApplyMessageTemplate(*this, request);
}
