/*
 * Gives a patrol run its access to the user document. Simple queries go straight to the document,
 * while the mail folder lists can be held open for the whole run so that one key index answers
 * each listed mail. Each list opened here holds a use that has to be given back through
 * ReleasePlaceList. What concerns the user interface travels through the channel as messages
 * carrying the document's serial.
 */
#include "shell/core/NifDocPatrolDocument.h"

#include "patrol/areas/CapturedText.h"
#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "platform/UiChannel.h"
#include "platform/UiServices.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

int NifDocPatrolDocument::GetPatrolLevel() const { return doc_.m_nPatrolLevel.load(); }

bool NifDocPatrolDocument::FindReserve(int placeKind, int32_t id, DWORD* actions, int* priority) const {
  return doc_.FindReserve(placeKind, id, actions, priority);
}

FILETIME NifDocPatrolDocument::GetRememberedLogout() const { return doc_.m_timeLastLogout; }

void NifDocPatrolDocument::SetRememberedLogout(FILETIME time) { doc_.m_timeLastLogout = time; }

void NifDocPatrolDocument::FindNoticePlace(CItemRecord* request) const { doc_.FindNoticePlace(request); }

void NifDocPatrolDocument::GetHandleNameForPlace(CItemRecord* request) const { doc_.GetHandleNameForPlace(request); }

void NifDocPatrolDocument::OpenAllMailFolders() {
  // Gives back the lists of an earlier call first, so a second call does not hold the same folders
  // twice.
  ReleaseAllMailFolders();
  const int count = doc_.GetPlaceCount();
  for (int i = 0; i < count; ++i) {
    if (doc_.GetPlaceKind(i) != KIND_MAIL_FOLDER) continue;
    // A folder whose list cannot be opened is left out, and the others are still held.
    if (CItemArray* list = doc_.OpenPlaceListAt(i)) mailFolders_.push_back(list);
  }
}

void NifDocPatrolDocument::ReleaseAllMailFolders() {
  // A listing that ended without its sweep takes its marks back.
  folderKeys_.ClearMarks();
  // The index was built over the held lists, so it is emptied before they are released.
  folderKeys_.Clear();
  for (CItemArray* list : mailFolders_) doc_.ReleasePlaceList(list);
  mailFolders_.clear();
}

CItemArray* NifDocPatrolDocument::OpenPlaceList(CItem* place) { return doc_.OpenOrCreatePlaceList(place); }

void NifDocPatrolDocument::ReleasePlaceList(CItemArray* list) { doc_.ReleasePlaceList(list); }

int NifDocPatrolDocument::GetPatrolCounter() const { return doc_.GetPatrolCounter(); }

int NifDocPatrolDocument::NewClipFolderNumber() { return doc_.NewClipFolderNumber(); }

// Follows the reservation's shortcut to its entry and reports that entry's parent. When it returns
// false, out has not been written.
bool NifDocPatrolDocument::FindForwardedMail(const CItem* reservation, ForwardedMail* out) {
  int place = -1, entry = -1;
  if (!doc_.FindShortcutOf(&place, &entry, reservation)) return false;
  CItemArray* list = doc_.OpenPlaceListAt(place);
  if (!list) return false;
  const int parent = list->GetParent(entry);
  // Index 0 does not count as a parent, so an entry with parent 0 or below is reported as not
  // found.
  const bool found = parent >= 1;
  if (found) {
    out->gone = (list->GetFlags(parent) & ITEM_GONE) != 0;
    out->key = list->GetKey(parent);
    out->lines = list->GetLineCount(parent);
    // The body is fetched only for a mail flagged as gone; for the others the key and line count
    // are filled in and the body is left as it was.
    if (out->gone) list->GetBodyText(&out->body, parent);
  }
  doc_.ReleasePlaceList(list);
  return found;
}

bool NifDocPatrolDocument::UseShortFileNames() const { return doc_.m_bShortFileNames != FALSE; }

// With the folders held for the run, one key index serves the whole listing;
// without them, each key walks the folders.
bool NifDocPatrolDocument::FlagListedMail(const char* key) {
  if (mailFolders_.empty()) return doc_.FlagListedMail(key) != FALSE;
  // Built at the first key of a listing and reused for the following ones, until the sweep or a
  // release clears it.
  if (!folderKeys_.IsBuilt()) folderKeys_.Build(mailFolders_);
  return folderKeys_.FlagListed(key ? key : "");
}

void NifDocPatrolDocument::FlagMailGoneFromHost() {
  // The next listing then builds a new index instead of using keys from before the sweep.
  folderKeys_.Clear();
  doc_.FlagMailGoneFromHost();
}

void NifDocPatrolDocument::StoreOpeningText(std::string_view text, CItem* place, int skipHead, int skipTail) {
  StoreCapturedText(text, place, skipHead, skipTail, kOpeningTextTitle);
}

void NifDocPatrolDocument::StoreCapturedText(std::string_view text, CItem* place, int skipHead, int skipTail,
                                             const char* title) {
  if (!place) return;
  // The text is cut before the list is opened, so a capture with nothing left neither creates a
  // list nor leaves an empty entry.
  const std::string kept = CutCapturedText(text, place->m_nKind == KIND_FORUM, skipHead, skipTail);
  if (kept.empty()) return;
  CItemArray* list = doc_.OpenOrCreatePlaceList(place);
  if (!list) return;
  // Stays -1 when the data file does not open, which also suppresses the notice below.
  int index = -1;
  if (list->OpenDataFile() == 0) {
    SYSTEMTIME local;
    qv::GetLocalTime(&local);
    FILETIME now{};
    qv::SystemTimeToFileTime(local, &now);
    index = StoreCapturedTextIn(list, kept, place->m_nKind == KIND_HOME_PARTY, title, now, doc_.GetPatrolCounter());
    list->CloseDataFile();
  }
  if (index >= 0) {
    const int32_t placeUid = list->m_pPlace ? list->m_pPlace->m_nUniqueId : 0;
    // Sent as unique ids along with the index, so the receiver can find the entry again if the
    // list has changed by then. The list must still be held here, since the entry's id is read
    // from it.
    channel_.post(qv::PostedMessage(WM_ENTRY_ADDED, doc_.GetDocumentSerial(),
                                    qv::EntryRef{placeUid, index, list->GetUniqueId(index)}));
  }
  doc_.ReleasePlaceList(list);
}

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
  // Uses send, not post, because the answer is needed: a nonzero result means the password was
  // taken.
  return channel_.send(qv::Message(WM_LINE_REQUEST, doc_.GetDocumentSerial(),
                                   qv::LineRequest{LINE_PASSWORD_CHANGED, 0, password})) != 0;
}
