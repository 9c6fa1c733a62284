// The user document as a patrol run sees it: CNifDoc's level, definition
// tables, remembered log-out time, notices place, handle names and mail
// folders, read and changed from the patrol thread as the store allows; the
// patrol record goes to the UI thread as WM_REFRESH_NEW_MARKS. The
// application's exit-after-patrol flag and the beep are set up by its owner.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "patrol/PatrolDocument.h"
#include "store/MailKeyIndex.h"

class CItemArray;
class CNifDoc;

namespace qv {
class UiChannel;
}

class NifDocPatrolDocument final : public PatrolDocument {
 public:
  NifDocPatrolDocument(CNifDoc& doc, qv::UiChannel& channel) : doc_(doc), channel_(channel) {}
  ~NifDocPatrolDocument() override { ReleaseAllMailFolders(); }

  int GetPatrolLevel() const override;
  bool FindReserve(int placeKind, int32_t id, DWORD* actions, int* priority) const override;
  FILETIME GetRememberedLogout() const override;
  void SetRememberedLogout(FILETIME time) override;
  void FindNoticePlace(CItemRecord* request) const override;
  void GetHandleNameForPlace(CItemRecord* request) const override;
  void OpenAllMailFolders() override;
  void ReleaseAllMailFolders() override;
  bool UseShortFileNames() const override;
  bool FindForwardedMail(const CItem* reservation, ForwardedMail* out) override;
  bool FlagListedMail(const char* key) override;
  void FlagMailGoneFromHost() override;
  void BeginPatrolRecord() override;
  bool IsExitAfterPatrol() const override { return exitAfterPatrol_.load(); }
  void Beep() override;
  // The stored password, from which the next log-in takes it, and the archive saved.
  bool OnServicePasswordChanged(const std::string& password) override;
  CItemArray* OpenPlaceList(CItem* place) override;
  void ReleasePlaceList(CItemArray* list) override;
  int GetPatrolCounter() const override;
  int NewClipFolderNumber() override;
  // Kept in the place's list on the calling thread; the browser hears of a
  // new message by WM_ENTRY_ADDED.
  void StoreOpeningText(std::string_view text, CItem* place, int skipHead, int skipTail) override;
  void StoreCapturedText(std::string_view text, CItem* place, int skipHead, int skipTail, const char* title) override;

  void SetExitAfterPatrol(bool on) { exitAfterPatrol_ = on; }
  // In place of the UI services' beep (tests count them).
  void SetBeepHook(std::function<void()> hook) { beepHook_ = std::move(hook); }

 private:
  CNifDoc& doc_;
  qv::UiChannel& channel_;
  std::atomic<bool> exitAfterPatrol_{false};
  std::function<void()> beepHook_;
  // The mail-folder lists kept open for the run (patrol thread).
  std::vector<CItemArray*> mailFolders_;
  // Their keys for the mail listing under way; dropped after its sweep and
  // whenever the folders are opened or let go.
  CMailKeyIndex folderKeys_;
};
