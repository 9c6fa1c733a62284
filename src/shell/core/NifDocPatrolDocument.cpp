#include "shell/core/NifDocPatrolDocument.h"

#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "platform/UiChannel.h"
#include "platform/UiServices.h"
#include "store/Item.h"
#include "store/NifDoc.h"

int NifDocPatrolDocument::GetPatrolLevel() const { return doc_.m_nPatrolLevel.load(); }

bool NifDocPatrolDocument::FindReserve(int placeKind, int32_t id, DWORD* actions, int* priority) const {
  CReserveArray* table = doc_.GetReserveArrayForKind(placeKind);
  const CReserve* reserve = table ? table->FindById(id) : nullptr;
  if (!reserve) return false;
  *actions = reserve->m_dwActions;
  *priority = reserve->m_nPriority;
  return true;
}

FILETIME NifDocPatrolDocument::GetRememberedLogout() const { return doc_.m_timeLastLogout; }

void NifDocPatrolDocument::SetRememberedLogout(FILETIME time) { doc_.m_timeLastLogout = time; }

void NifDocPatrolDocument::FindNoticePlace(CItemRecord* request) const { doc_.FindNoticePlace(request); }

void NifDocPatrolDocument::GetHandleNameForPlace(CItemRecord* request) const { doc_.GetHandleNameForPlace(request); }

void NifDocPatrolDocument::OpenAllMailFolders() {
  ReleaseAllMailFolders();
  const int count = doc_.GetPlaceCount();
  for (int i = 0; i < count; ++i) {
    if (doc_.GetPlaceKind(i) != KIND_MAIL_FOLDER) continue;
    if (CItemArray* list = doc_.OpenPlaceListAt(i)) mailFolders_.push_back(list);
  }
}

void NifDocPatrolDocument::ReleaseAllMailFolders() {
  for (CItemArray* list : mailFolders_) doc_.ReleasePlaceList(list);
  mailFolders_.clear();
}

CItemArray* NifDocPatrolDocument::OpenPlaceList(CItem* place) { return doc_.OpenOrCreatePlaceList(place); }

void NifDocPatrolDocument::ReleasePlaceList(CItemArray* list) { doc_.ReleasePlaceList(list); }

int NifDocPatrolDocument::GetPatrolCounter() const { return doc_.GetPatrolCounter(); }

void NifDocPatrolDocument::BeginPatrolRecord() {
  channel_.send(qv::Message(WM_REFRESH_NEW_MARKS, doc_.GetDocumentSerial(), qv::IntArgs{0, 0}));
}

void NifDocPatrolDocument::Beep() {
  if (beepHook_) {
    beepHook_();
  } else {
    qv::Ui().MessageBeep(MB_OK);
  }
}

// The document and its archive belong to the UI thread: a save from the
// patrol thread would read the store while the user edits it.
bool NifDocPatrolDocument::OnServicePasswordChanged(const std::string& password) {
  if (channel_.IsOwnerThread()) return doc_.TakeChangedPassword(password) != FALSE;
  return channel_.send(qv::Message(WM_LINE_REQUEST, doc_.GetDocumentSerial(),
                                   qv::LineRequest{LINE_PASSWORD_CHANGED, 0, password})) != 0;
}

bool NifDocPatrolDocument::ShortFileNames() const { return doc_.m_bShortFileNames != FALSE; }
