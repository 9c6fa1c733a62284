// The document of one user ID, store side: the user folder, the place tree,
// the cache of open place lists with the two composition caches, the four
// counters of numbered files, and the event log. It reaches the main window
// only through the main frame's channel (sends and posts), the UI services
// (boxes, beep, wait cursor, status texts) and its registered views; it holds
// no window. The lifecycle, the archive, the line and the patrol come later.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Message.h"
#include "platform/Sync.h"
#include "platform/Win32Types.h"
#include "store/ComposedDocument.h"
#include "store/DocumentViews.h"
#include "store/EventEntry.h"
#include "store/ItemArray.h"
#include "store/StoreDocument.h"

class CNifDoc : public StoreDocument {
 public:
  CNifDoc();
  ~CNifDoc() override;
  CNifDoc(const CNifDoc&) = delete;
  CNifDoc& operator=(const CNifDoc&) = delete;

  // ------------------------------------------------------------------
  // What the store's records and lists ask of the open document.
  int GetPatrolCounter() const override { return m_nPatrolCounter.load(); }
  int GetNewDefinition() const override { return m_nNewDefinition.load(); }
  bool IsPatrolRunning() const override { return m_bPatrolRunning.load(); }
  bool GetDefaultTemplateQuote() const override { return m_bDefaultTemplateQuote; }
  int GetTabSpace() const override { return m_nTabSpace; }
  std::string GetLoggedInUserID() const override { return m_strUserID; }
  uint32_t GetDocumentSerial() const override { return m_nSerial; }
  // Sets or clears PLACE_HAS_UNREAD on the place record.
  void SetPlaceUnread(CItem* place, BOOL unread) override;
  // Delivered to the views on the UI thread. Views live there; worker
  // threads reach them through the main frame's notices, and a hint made on
  // another thread is not delivered.
  void UpdateAllViews(uint32_t hint, const HintObject& object) override;
  DocumentViews& Views() { return m_views; }

  // ------------------------------------------------------------------
  // The user folder and the place files.
  //
  // The folder of the user's files (an OS path); a '/' is added when missing.
  void SetUserFolder(const std::string& folder);
  std::string GetUserFolder() const;
  // folder + name. Names are CP932 and reach the OS through the strict
  // conversion: false (and out empty) for a name that does not convert.
  bool GetUserFilePath(std::string* out, std::string_view name) const;
  // The index-file name of a place: id, '.', kind letter, number letter and
  // digit. Refused (false, out empty) for an id of more than 8 bytes or one
  // holding '/', a '\' that is not a trail byte, a control byte or bytes
  // that are not CP932; for a number outside 0 to 1,143; for a kind without
  // place files. Kind 17 is named as kind 14 with number 0.
  static bool MakeIndexFileName(std::string* out, std::string_view id, int kind, int number);
  // The same into a buffer of kMaxIndexName bytes; the name's length, 0 when refused.
  static constexpr size_t kMaxIndexName = 12;
  static size_t MakeIndexFileName(char* out, std::string_view id, int kind, int number);
  // The user folder and the body-file name (the kind letter raised by one).
  bool MakeTextFileName(std::string* out, std::string_view id, int kind, int number) const;
  // Numbered files: the next number whose file does not exist (999,999 is
  // followed by 1); 0 and an event when every number is taken.
  int NewComposedNumber();    // "~C%06d.MSG"
  int NewTemplateNumber();    // "~T%06d.MSG"
  int NewMailFolderNumber();  // "~M%06d.4A0"
  int NewClipFolderNumber();  // "~C%06d.4A0"
  // Whether the place at a tree index has its index file (FALSE for kinds
  // below 0 other than a forum).
  BOOL PlaceFilesExist(int treeIndex);

  // The place tree (index 0 the root).
  CItemArray& GetPlaceTree() { return m_placeTree; }

  // ------------------------------------------------------------------
  // The list cache. Each list is open once, counted by uses; every open that
  // answers a list is matched by one ReleasePlaceList. Lock order: the cache
  // lock, then a list's item lock, then its body lock. No call to the UI
  // thread is made while any of them is held.
  //
  // The place's list when its index file loads; null for a place without
  // files, a missing or unreadable file (1031), or a name that is refused.
  CItemArray* OpenPlaceList(CItem* place);
  // The same, but a missing or unreadable index file gives a new list with
  // its head record (an unreadable file is first kept as "<name>.bad"), and
  // the main window is told (WM_PLACE_LIST_RESET). Null only for a place
  // without files or a refused name.
  CItemArray* OpenOrCreatePlaceList(CItem* place);
  CItemArray* OpenPlaceListAt(int treeIndex);
  CItemArray* OpenOrCreatePlaceListAt(int treeIndex);
  // The templates place (tree index 4).
  CItemArray* OpenTemplateList() override;
  void ReleaseTemplateList(CItemArray* list) override { ReleasePlaceList(list); }
  // One use less; at the last one the list is saved and deleted.
  void ReleasePlaceList(CItemArray* list);
  // Writes a changed list to its index file (1032 on a failure).
  void SavePlaceList(CItemArray* list);
  // Empties a place: flags, body file and index file go, the list is deleted
  // (the caller's use with it). Refused while another thread holds the list.
  void DiscardPlaceMessages(CItemArray* list);
  // Keeps a closed conference room under a free number from 21 to 259.
  void RenumberPlaceFiles(int treeIndex);
  // Renames a place's files to a new id (and the place's id with them).
  BOOL RenamePlaceFiles(int treeIndex, const char* newId);
  // The place and then, recursively, each of its children.
  BOOL RenamePlaceTreeFiles(int treeIndex, const char* newId);
  // Lists in the cache now.
  int GetCachedListCount() const;

  // ------------------------------------------------------------------
  // The composition caches: one document per "~C" or "~T" number.
  using ComposedDocumentFactory = std::function<std::unique_ptr<ComposedDocument>()>;
  void SetComposedDocumentFactory(ComposedDocumentFactory factory);
  // Kind -16 (a template) uses "~T%06d.MSG", any other kind "~C%06d.MSG".
  // The cached document, or a new one read from its file; null without a factory.
  ComposedDocument* OpenComposedDoc(int number, int kind);
  // Deletes the cached document (TRUE when there was one) and the file.
  BOOL DeleteComposedDoc(int number, int kind);
  // The document of a template and its body-insertion line; null for
  // number 0 or a template that is not in the templates place.
  ComposedDocument* GetTemplateDoc(int templateNumber, int* extra);

  // ------------------------------------------------------------------
  // The event log, oldest entry first. UI thread; from another thread the
  // adding calls go through PostEventToMainFrame.
  void AddEvent(UINT id);
  // The string with "%1" replaced once by the argument, taken literally.
  void AddEventFormatted(UINT id, std::string_view argument);
  void PostEventToMainFrame(UINT id, const std::string* argument) override;
  void AlertUser(UINT id, const std::string& argument) override;
  void RefuseWhileHeldElsewhere() override;
  // Status pane 0, the log (not for 16862) and the patrol-status text (not
  // for the navigation notes, refusals and file errors).
  void ReportEvent(std::string_view text, UINT id);
  static int GetEventImage(UINT id);
  void AppendEvent(std::string_view text, int image);
  int GetEventCount() const { return static_cast<int>(m_events.size()); }
  const CEventEntry* GetEvent(int index) const;
  // Kept within 10 to 1,000; the oldest entries go when it is lowered.
  void SetEventLogLimit(int maximum);
  int GetEventLogLimit() const { return m_nEventLogMax; }
  static int ClampEventLogLimit(int maximum);
  void ClearEventLog();
  // The clear command (32868): asks first.
  void OnClearEventLog();
  static constexpr UINT ID_EVENT_LOG_CLEAR = 32868;
  // The text of a string with "%1" replaced once by the argument.
  static std::string FormatString(UINT id, std::string_view argument);

  // ------------------------------------------------------------------
  // Plain values that the patrol and the settings set.
  std::atomic<bool> m_bPatrolRunning{false};
  std::atomic<int> m_nPatrolCounter{0};
  std::atomic<int> m_nNewDefinition{0};
  bool m_bDefaultTemplateQuote = false;
  int m_nTabSpace = 8;
  std::string m_strUserID;
  // The counters of numbered files (archived with the user's settings).
  int m_nComposedCounter = 0;
  int m_nTemplateCounter = 0;
  int m_nMailFolderCounter = 0;
  int m_nClipFolderCounter = 0;

 private:
  struct PendingEvent {
    UINT id;
    std::string argument;
    bool hasArgument;
  };
  using PendingEvents = std::vector<PendingEvent>;
  // Copies of a place record's fields, read under the place tree's lock.
  struct PlaceFields {
    std::string id;
    int kind = 0;
    int number = 0;
    int32_t uniqueId = 0;
  };

  bool IsUiThread() const;
  void Relay(const PendingEvents& events);
  void PostEventAsync(UINT id, const std::string* argument);
  void Tell(const qv::PostedMessage& message);
  PlaceFields ReadPlace(const CItem* place) const;
  int FindPlaceIndex(const CItem* place) const;
  CItemArray* OpenList(CItem* place, bool create);
  // Callers hold the cache lock.
  void SaveLocked(CItemArray* list, PendingEvents* events);
  std::string KeepUnreadableFile(const std::string& indexPath);
  int NewNumber(int* counter, const char* pattern);
  // Moves the index and body files of a place (either may be missing).
  bool MovePlaceFiles(const std::string& fromIndex, const std::string& toIndex, bool moveIndex);
  bool PlaceNameTaken(int treeIndex, const std::string& indexName) const;
  bool RekeyList(CItemArray* list, const std::string& newKey);

  const uint32_t m_nSerial;
  mutable std::mutex m_folderMutex;
  std::string m_strUserFolder;
  CItemArray m_placeTree;

  // Index-file names are at most 12 bytes: a short byte-wise hash does, and
  // a name built on the stack is looked up without making a string of it.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept {
      uint64_t h = 0xcbf29ce484222325ull;
      for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
      return static_cast<size_t>(h);
    }
  };
  mutable qv::CriticalSection m_csPlaceLists;
  std::unordered_map<std::string, std::unique_ptr<CItemArray>, NameHash, std::equal_to<>> m_mapPlaceLists;
  std::unordered_map<int32_t, std::unique_ptr<ComposedDocument>> m_mapComposedDocs;
  std::unordered_map<int32_t, std::unique_ptr<ComposedDocument>> m_mapTemplateDocs;
  ComposedDocumentFactory m_composedFactory;
  std::mutex m_counterMutex;

  std::deque<std::unique_ptr<CEventEntry>> m_events;
  int m_nEventLogMax = 100;
  DocumentViews m_views;
};
