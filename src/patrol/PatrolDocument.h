// What a patrol run needs of the user document beyond the place tree in its
// context: the run's level, the patrol-action definitions by place kind, the
// remembered log-out time, the notices place, handle names, the mail-folder
// lists, the patrol record, the exit-after-patrol flag and the beep, and
// (as a NavigatorDocument) the opening texts and a changed password. Every
// member may be called on the patrol thread; the shell's adapter does the
// parts that belong to the UI thread through the main frame's channel.
#pragma once

#include <cstdint>
#include <string>

#include "patrol/areas/NavigatorDocument.h"
#include "platform/Win32Types.h"

class CItem;
class CItemArray;
struct CItemRecord;

class PatrolDocument : public NavigatorDocument {
 public:
  virtual ~PatrolDocument() = default;

  // PATROL_LEVEL of the run, read afresh at every place (the user may change it).
  virtual int GetPatrolLevel() const = 0;
  // The definition with that id in the table of the place kind: its action
  // bits and priority. False when the kind has no table or the id is not in it.
  virtual bool FindReserve(int placeKind, int32_t id, DWORD* actions, int* priority) const = 0;

  // The log-out time this program saw the host print at the end of its last
  // patrol; 0 = not set.
  virtual FILETIME GetRememberedLogout() const = 0;
  virtual void SetRememberedLogout(FILETIME time) = 0;

  // request->m_pItem: the service-notices place, or null.
  virtual void FindNoticePlace(CItemRecord* request) const = 0;
  // request->m_nIndex names the place: m_pItem (null past the tree) and the
  // handle name in effect there in m_szText.
  virtual void GetHandleNameForPlace(CItemRecord* request) const = 0;
  // Keeps every mail-folder list loaded for the run, and lets them go.
  virtual void OpenAllMailFolders() = 0;
  virtual void ReleaseAllMailFolders() = 0;
  // The patrol counter and the patrol times advance (on the UI thread).
  virtual void BeginPatrolRecord() = 0;
  // The program was started to patrol and exit.
  virtual bool IsExitAfterPatrol() const = 0;
  virtual void Beep() = 0;

  // A place's message list from the document's cache, created when the
  // place has none yet, held until ReleasePlaceList; null when it cannot be
  // opened.
  virtual CItemArray* OpenPlaceList(CItem* /*place*/) { return nullptr; }
  virtual void ReleasePlaceList(CItemArray* /*list*/) {}
  // The number of this patrol, stamped on every entry it fetches.
  virtual int GetPatrolCounter() const { return 0; }
  // A free number for a new clipping category's files ("~C%06d"), taken from
  // the archive's counter of them; 0 when there is none.
  virtual int NewClipFolderNumber() { return 0; }

  // The received mail a forward reservation forwards: the parent of the
  // shortcut that links back to the reservation. False when there is no
  // such shortcut or it stands at the top of its list.
  struct ForwardedMail {
    bool gone = false;  // ITEM_GONE: no longer on the host
    std::string key;
    std::string body;  // the stored text, read only when gone
    int lines = 0;
  };
  virtual bool FindForwardedMail(const CItem* /*reservation*/, ForwardedMail* /*out*/) { return false; }

  // Received files are named in the 8.3 form.
  virtual bool UseShortFileNames() const { return false; }
  // The mail list's sweeps over the mail folders: a key the host listed
  // found (and marked) in a folder; then every unlisted mail there gone.
  virtual bool FlagListedMail(const char* /*key*/) { return false; }
  virtual void FlagMailGoneFromHost() {}
};
