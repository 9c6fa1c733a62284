// The narrow face of the open user document that the store's records and
// lists call: counters and settings they read, the template list, the place
// unread state and the view hints. The real document implements it; tests use
// a recording stand-in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32Types.h"
#include "store/ViewHints.h"

class CItem;
class CItemArray;

class StoreDocument {
 public:
  virtual ~StoreDocument() = default;

  virtual int GetPatrolCounter() const = 0;
  virtual int GetNewDefinition() const = 0;  // 0 to 7
  virtual bool IsPatrolRunning() const = 0;
  virtual bool GetDefaultTemplateQuote() const = 0;
  virtual int GetTabSpace() const = 0;  // default 8
  virtual std::string GetLoggedInUserID() const = 0;

  // The template place's list (place tree index 4), or null when it cannot be
  // opened. Each successful open is matched by one release.
  virtual CItemArray* OpenTemplateList() = 0;
  virtual void ReleaseTemplateList(CItemArray* list) = 0;

  // The serial stamped on the messages this document's store code sends to
  // the main frame (qv::NewDocumentSerial at open); 0 ties them to none.
  virtual uint32_t GetDocumentSerial() const { return 0; }

  virtual void SetPlaceUnread(CItem* place, BOOL unread) = 0;
  // The mail folder below the e-mail folder whose link holds number; null
  // when there is none. UI thread.
  virtual CItem* FindMailFolderByNumber(int number) {
    (void)number;
    return nullptr;
  }
  virtual void UpdateAllViews(uint32_t hint, const HintObject& object) = 0;

  // An event for the event log, from any thread: added at once on the UI
  // thread, sent to it from another thread, and posted (never waited for)
  // while the caller holds a store lock. argument null: no "%1".
  virtual void PostEventToMainFrame(UINT id, const std::string* argument) {
    (void)id;
    (void)argument;
  }
  // A failure the user is told of with a message box (stop icon) on the UI
  // thread; anywhere else, or under a store lock, it is posted to the event
  // log instead, so that the caller never waits for the user.
  virtual void AlertUser(UINT id, const std::string& argument) {
    (void)id;
    (void)argument;
  }
  // A change refused because another thread holds the list: event 1075 and a beep.
  virtual void RefuseWhileHeldElsewhere() {}
};

// The one open document, or null.
StoreDocument* GetOpenDocument();
void SetOpenDocument(StoreDocument* document);
