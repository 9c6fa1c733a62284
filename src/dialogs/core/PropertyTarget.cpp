/*
 * Keeps hold of one list entry for editing and writes changes to it. Show checks the request
 * against the list, takes a use of the list from the document where the list belongs to a place,
 * and remembers the entry's unique id. Each setter then looks the index up again through Resolve,
 * writes through the list, and lets Notify post the edit to the channel. Clear gives the use back,
 * and Show runs it first so that two entries are never held together.
 */
#include "dialogs/core/PropertyTarget.h"

#include "dialogs/core/PropertyPages.h"
#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "platform/UiChannel.h"
#include "store/DbcsText.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"

namespace {

bool Outgoing(int kind) { return kind == -6 || kind == -14 || kind == -19 || kind == -21 || kind == -23; }

}  // namespace

// The result leaves out the terminator, which is why SetTitle adds one: outgoing kinds pass a
// buffer size of 41.
size_t CPropertyTarget::TitleBytes(int kind) { return Outgoing(kind) ? 40 : ITEM_TITLE_SIZE - 1; }

bool CPropertyTarget::Show(const CItemRecord& request, void* callerFrame) {
  Clear();
  if (request.m_nMode != 1 || !request.m_pList || !request.m_pItem) return false;
  CItemArray* list = request.m_pList;
  // The index alone could now point at another record, so the pointer at that index must match as
  // well.
  const int index = request.m_nIndex;
  // The request is checked against the list before anything is kept.
  if (index < 0 || index >= list->GetCount() || list->GetAt(index) != request.m_pItem) return false;
  if (list->m_pPlace && doc_) {
    // An entry of a place list: a use of the cache keeps the list alive.
    CItemArray* held = doc_->OpenPlaceList(list->m_pPlace);
    // The cache may hand out a different list for the same place. The use just taken is then
    // returned, or it would stay counted with nobody to release it.
    if (held != list) {
      if (held) doc_->ReleasePlaceList(held);
      return false;
    }
    used_ = true;
  }
  list_ = list;
  uid_ = list->GetUniqueId(index);
  kind_ = list->GetKind(index);
  shownIndex_ = index;
  callerFrame_ = callerFrame;
  return true;
}

void CPropertyTarget::Clear() {
  // The release needs list_ and the same document that granted the use, so it comes before the
  // fields are reset. Lists without a place were held without a use and are just forgotten.
  if (list_ && used_ && doc_) doc_->ReleasePlaceList(list_);
  list_ = nullptr;
  used_ = false;
  uid_ = 0;
  kind_ = 0;
  shownIndex_ = -1;
  callerFrame_ = nullptr;
}

int CPropertyTarget::Resolve() const {
  if (!list_) return -1;
  const int index = list_->FindByUniqueId(uid_);
  // The search leaves record 0 out: the place tree's root is shown there.
  if (index < 0 && list_->GetCount() > 0 && list_->GetUniqueId(0) == uid_) return 0;
  return index;
}

void CPropertyTarget::Notify(UINT code, int index) {
  // The index is stored before the early return, so ShownIndex follows an entry that moved even
  // when nothing is posted.
  shownIndex_ = index;
  if (!channel_ || !list_ || !list_->m_pPlace) return;  // place-tree items tell their views themselves
  const uint32_t serial = doc_ ? doc_->GetDocumentSerial() : qv::kAnyDocument;
  channel_->post(qv::PostedMessage(code, serial, qv::EntryRef{list_->m_pPlace->m_nUniqueId, index, uid_}));
}

bool CPropertyTarget::SetTitle(std::string_view text) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetTitle(index, CopyTextDbcsSafe(text, TitleBytes(kind_) + 1).c_str());
  Notify(WM_ENTRY_EDITED, index);
  return true;
}

bool CPropertyTarget::SetName(std::string_view text) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetName(index, CopyTextDbcsSafe(text, ITEM_NAME_SIZE).c_str());
  Notify(WM_ENTRY_EDITED, index);
  return true;
}

bool CPropertyTarget::SetKey(std::string_view text) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetKey(index, CopyTextDbcsSafe(text, ITEM_KEY_SIZE).c_str());
  Notify(WM_ENTRY_CONTENT_EDITED, index);
  return true;
}

bool CPropertyTarget::SetUserID(const std::string& text) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetUserID(index, text);
  Notify(WM_ENTRY_EDITED, index);
  return true;
}

bool CPropertyTarget::SetFilePath(const std::string& text) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetFilePath(index, text);
  Notify(WM_ENTRY_CONTENT_EDITED, index);
  return true;
}

bool CPropertyTarget::SetReservation(int state) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetReservation(index, state);
  Notify(WM_ENTRY_STATE_EDITED, index);
  return true;
}

bool CPropertyTarget::SetFlagBits(DWORD bits, DWORD mask) {
  const int index = Resolve();
  if (index < 0) return false;
  list_->SetFlagBits(index, bits, mask);
  Notify(WM_ENTRY_STATE_EDITED, index);
  return true;
}
