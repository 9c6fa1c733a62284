// The document of one user ID, store side: the user folder, the place tree and
// its operations, the cache of open place lists with the two composition
// caches, the four counters of numbered files, the patrol-action tables and
// reservation patterns, the address book and mail-sorting rules, the settings
// the user archive keeps, the first-run store, the event log, the user archive
// itself with the per-user settings values, and opening, saving and closing a
// user's store on disk. It reaches the main window only through the main
// frame's channel (sends and posts), the UI services (boxes, beep, wait
// cursor, status texts), its registered views and the document shell; it
// holds no window. The line and the patrol live elsewhere.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Archive.h"
#include "platform/CmdUI.h"
#include "platform/Message.h"
#include "platform/Settings.h"
#include "platform/Sync.h"
#include "platform/UiChannel.h"
#include "platform/Win32Types.h"
#include "store/AbandonedSaves.h"
#include "store/Assist.h"
#include "store/ComposedDocument.h"
#include "store/DocumentShell.h"
#include "store/DocumentViews.h"
#include "store/EditorSettings.h"
#include "store/EventEntry.h"
#include "store/IDInfo.h"
#include "store/ItemArray.h"
#include "store/QueryHit.h"
#include "store/ReserveArray.h"
#include "store/RsrvPat.h"
#include "store/SessionState.h"
#include "store/StoreDocument.h"
#include "store/UserArchive.h"
#include "store/WindowRecord.h"

struct DefinitionsCopy;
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
  bool IsPatrolRunning() const override { return IsAutoPatrol(); }
  bool GetDefaultTemplateQuote() const override { return m_bDefaultTemplateQuote != FALSE; }
  int GetTabSpace() const override { return GetEditorSettings()->tabSpace; }
  std::string GetLoggedInUserID() const override { return m_strUserID; }
  uint32_t GetDocumentSerial() const override { return m_nSerial; }
  // Sets or clears PLACE_HAS_UNREAD on a place record (any thread). Each
  // real change of a record of the place tree posts one WM_PLACE_NEW_CHANGED.
  void SetPlaceUnread(CItem* place, BOOL unread) override;
  CItem* FindMailFolderByNumber(int number) override;
  // Delivered to the views on the UI thread. Views live there; worker
  // threads reach them through the main frame's notices, and a hint made on
  // another thread is not delivered.
  void UpdateAllViews(uint32_t hint, const HintObject& object) override;
  DocumentViews& Views() { return m_views; }

  // ------------------------------------------------------------------
  // Lifecycle in memory (UI thread).
  //
  // What every open starts from: the store empty and every setting at its
  // default (the folders made from the user folder, which is set first).
  void DeleteContents();
  // The store of a new user over DeleteContents': the password, the terminal
  // buffer, the definition tables, the fourteen places, the seven templates
  // with their files, the template slots, the standard pattern, the default
  // key table and the welcome mail. The user folder exists.
  void SetFirstRunDefaults(std::string_view password);
  // Closes every frame through the shell, then empties the document.
  void OnCloseDocument();
  // The text before the first '.', in capitals (the user ID).
  void SetTitle(std::string_view title);
  const std::string& GetTitle() const { return m_strTitle; }
  // Numbers the document's frames in their titles (through the shell).
  void UpdateFrameCounts();
  // The numbers for frames of these kinds in view order: terminals and event
  // logs 1, 2, ... each in their own series, 0 for the only one of its kind;
  // -1 (unchanged) for the others.
  static std::vector<int> NumberFrames(const std::vector<int>& kinds);
  // The key table the frames translate keys with, made from m_accelerators.
  using AcceleratorTable = std::shared_ptr<const std::vector<ACCEL>>;
  void RebuildAccelerators();
  AcceleratorTable GetDefaultAccelerator() const { return m_hAccel; }
  // The names of the keys bound to the command in the key table, in table
  // order, joined by ", "; empty when none.
  std::string GetCommandKeyNames(UINT id) const;
  void ClearQueryResults() { m_queryResults.clear(); }
  void ClearFavoritesMenu() { m_favoriteMenuEntries.clear(); }
  void ClearAssistRules() { m_assistRules.clear(); }
  void ClearPatterns() { m_patterns.clear(); }
  void ClearAddressBook() { m_addressBook.clear(); }
  void ClearWindowRecords() { m_windowRecords.clear(); }
  // The windows and the line this document asks; null: none (no frames, an
  // idle session). Neither is owned.
  void SetDocumentShell(DocumentShell* shell);
  void SetSessionState(const SessionState* state);
  bool IsAutoPatrol() const;

  // ------------------------------------------------------------------
  // The user's store on disk (UI thread).
  //
  // What the login hands to an open: the entered password (when one was
  // entered), whether the ID came from the command line, the data folder,
  // and the command line's pattern name and patrol level (-1 none), which
  // the open applies and then clears.
  struct OpenRequest {
    std::string dataFolder;  // an absolute OS path
    std::string password;
    bool hasPassword = false;
    bool fromCommandLine = false;
    std::string patternName;
    int patrolLevel = -1;
  };
  // Opens the store of the archive at path (the data folder, the ID's folder,
  // "<ID>.NIF"): loads it and checks the password, or creates the folder of
  // a new ID with the first-run store and saves it at once. FALSE after the
  // message the failure calls for; a failed open leaves nothing behind in
  // the user folder or the settings.
  BOOL OpenUserStore(const std::string& path, OpenRequest& request);
  // OpenUserStore, then the document becomes the open one, the command
  // line's pattern and level apply, the New Year mail when due, and the
  // download and log folders are made.
  BOOL OnOpenDocument(const std::string& path, OpenRequest& request);
  // Every cached list and composition, then the archive (through a temporary
  // file that replaces it only when complete). FALSE when the archive could
  // not be written; the old one is then kept.
  BOOL OnSaveDocument(const std::string& path);
  // Whether the document may close: refused during an auto patrol, while the
  // line is connected or the telephony layer is busy, or when the user keeps
  // the line; otherwise the store is saved without asking and the answer is
  // the save's.
  BOOL SaveModified();
  // The archive's path of the open store ("" before an open).
  const std::string& GetPathName() const { return m_strPathName; }
  // The settings store of the per-user values (the program's by default).
  void SetSettings(qv::Settings* settings) { m_pSettings = settings; }
  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

  // The user archive, both ways. Loading starts from DeleteContents' values
  // and throws (ArchiveError, FileError, bad_alloc) on a file it refuses,
  // after the message that a wrong marker, a too old or a refused newer
  // version calls for; the caller empties the document then. What follows
  // a load (the built-in mails of older versions, the shell's hooks) waits
  // for RunAfterLoadActions.
  static constexpr uint32_t kNifMagic = 0xAAAAAAAA;
  static constexpr int32_t kArchiveVersion = 35;
  static constexpr int32_t kOldestArchiveVersion = 32;
  void Serialize(qv::CArchive& ar);
  // The version of the archive loaded last (0 before any load).
  int32_t GetLoadedVersion() const { return m_nLoadedVersion; }
  void RunAfterLoadActions();
  // Loads the archive at path into this (emptied) document: FALSE after its
  // message (1025 when it cannot be read, 1135, 1145, a refused 1068, 1036
  // when passwordToMatch is given and differs); the document is then empty.
  BOOL LoadArchive(const std::string& path, const std::string* passwordToMatch);
  // Writes the archive at path through a temporary file; FALSE (1032) when
  // any step failed, the old archive then untouched.
  BOOL SaveArchive(const std::string& path);
  // The service password the host now holds: the stored password and the
  // values derived from it take it, and the archive is saved at once, so
  // that a crash before the session's end cannot leave the old one stored.
  // FALSE when the save failed (the password is taken all the same).
  BOOL TakeChangedPassword(std::string_view password);
  // The per-user settings values: read on every load, written on every save.
  void ReadUserSettings();
  bool WriteUserSettings();

  // ------------------------------------------------------------------
  // The place tree, by tree index (UI thread, except the field reads).
  // Every index is checked: outside the tree the answer is -1, null, FALSE
  // or empty, and nothing changes.
  int GetPlaceCount() const { return m_placeTree.GetCount(); }
  CItem* GetPlaceItem(int index) const { return m_placeTree.GetAt(index); }
  int GetPlaceFirstChild(int index) const;
  int GetPlaceNextSibling(int index) const { return m_placeTree.GetNextSibling(index); }
  int GetPlaceParent(int index) const { return m_placeTree.GetParent(index); }
  std::string GetPlaceTitle(int index) const { return m_placeTree.GetTitle(index); }
  // The place's path as the place tree gives it.
  void GetPlacePath(std::string* out, int index) const { *out = m_placeTree.GetPathText(index); }
  void SetPlaceTitle(int index, const char* title) { m_placeTree.SetTitle(index, title); }
  std::string GetPlaceId(int index) const { return m_placeTree.GetId(index); }
  int GetPlaceKind(int index) const { return m_placeTree.GetKind(index); }
  int GetPlaceNumber(int index) const { return m_placeTree.GetNumber(index); }
  int GetPlaceLinkNumber(int index) const { return m_placeTree.GetLink(index); }
  int GetPlaceUniqueId(int index) const { return m_placeTree.GetUniqueId(index); }
  int GetPlacePatrol(int index) const;
  int GetPlaceReservation(int index) const { return m_placeTree.GetReservation(index); }
  void SetPlaceReservation(int index, int state) { m_placeTree.SetReservation(index, state); }
  // 39 bytes kept.
  void SetPlaceHandleName(int index, const char* name) { m_placeTree.SetName(index, name); }

  // A forum (kind -4) with its four sub-places, or any other place with the
  // password as its key; a home party splits handle names off the subjects.
  // The new index, -1 for a bad parent or an id the record would not keep
  // whole (PlaceIdChecks.h).
  int InsertPlace(int parent, std::string_view id, const char* title, int kind, const char* password);
  // What the forum wizard chose: the forum, the handle name to use there and
  // the reservation (a definition id, 0 none) of each of its four sub-places
  // in the order of ForumSubPlaceKind.
  struct ForumChoice {
    std::string shortName;
    std::string name;
    std::string handleName;
    std::array<int32_t, 4> reservations{};
  };
  // The forum below parent with its handle name and its sub-places'
  // reservations, then hint 31; the new index or -1.
  int InsertForum(int parent, const ForumChoice& choice);
  // What the patio and home-party wizard chose.
  struct PatioChoice {
    std::string id;
    std::string name;
    std::string password;
    std::string handleName;
    int32_t reservation = 0;  // a definition id, 0 none
  };
  // A home party (kind 0) or a patio (kind 1) below parent, then hint 31;
  // -1 for an id IsPatioIdSyntax refuses.
  int InsertPatioOrHomeParty(int parent, BOOL homeParty, const PatioChoice& choice);
  // Whether the tree already holds a forum with that short name, or a place
  // of that kind with that id.
  BOOL HasPlaceOfKind(std::string_view id, int kind) const;
  // A mail folder "~M%06d" whose link holds its number; -1 without a number.
  int InsertMailFolder(int parent);
  // A shortcut to the place at target (its number is the target's unique id).
  int InsertPlaceShortcut(int parent, int target, const char* title);
  // One place (callers delete the places below it first) with its files;
  // refused while another thread holds its list.
  void DeletePlace(int index);
  // The views let go of the tree, the place moves, then the views rebuild.
  void MovePlace(int newParent, int index);
  // Depth first below parent.
  int FindPlace(int parent, const char* id, int kind) const { return m_placeTree.FindByIdAndKind(parent, id, kind); }
  int FindPlaceByUniqueId(int uniqueId) const;
  // request->m_pItem: the notices place ("NEW", kind 13) below the root, or null.
  void FindNoticePlace(CItemRecord* request) const;
  // The handle name in effect in a place: a conference room's forum's, a
  // patio conference's patio's, else the place's own; the root's when that
  // is empty or the place has no such ancestor.
  void GetHandleName(std::string* out, int index) const;
  // request->m_nIndex names the place. Outside the tree m_pItem becomes null
  // and nothing else changes; else m_pItem is the place and m_szText the
  // handle name (kinds 4, 5 and 8 their parent's, 6 and 7 their
  // grandparent's, others their own; the root's when empty).
  void GetHandleNameForPlace(CItemRecord* request) const;
  // The insert commands: never during an auto patrol.
  BOOL CanInsertPlaceAt(int index) const;
  BOOL CanInsertFolderAt(int index) const;
  BOOL CanInsertMailFolderAt(int index) const;
  BOOL PlaceHasUnread(int index) const { return (m_placeTree.GetFlags(index) & PLACE_HAS_UNREAD) ? TRUE : FALSE; }
  BOOL PlaceHasMarked(int index) const { return (m_placeTree.GetFlags(index) & PLACE_HAS_MARKED) ? TRUE : FALSE; }
  BOOL PlaceHasOutgoing(int index) const { return (m_placeTree.GetFlags(index) & PLACE_HAS_OUTGOING) ? TRUE : FALSE; }
  // The place's reservation names a definition of its kind's table.
  BOOL PlaceHasReservation(int index) const;
  // The place or any place below it has PLACE_HAS_UNREAD.
  BOOL HasUnreadPlaceBelow(int index) const;
  // Its patrol number lies within the 'new' definition's last patrols.
  BOOL IsPlaceNew(int index) const;
  // The place's separator setting changed: every entry's title and handle
  // name are made again from the subject the host listed.
  void RefreshHandleNames(CItem* place);

  // ------------------------------------------------------------------
  // Patrol-action tables and reservation patterns (UI thread).
  //
  // The table of a place kind 0 to 17; null for any other kind.
  CReserveArray* GetReserveArrayForKind(int placeKind);
  // Any thread: the actions and priority of a definition of a place kind's
  // table, read under the tables' lock; false when the table has no such id.
  bool FindReserve(int placeKind, int32_t id, DWORD* actions, int* priority) const;

  // The definitions sheet (NifDocDefinitions.cpp): the tables, template
  // choices and keys copied in for the sheet and taken back on OK (the key
  // table rebuilt, hint 42). The sheet itself is the GUI's; EditDefinitions
  // answers false without one and remembers the page the sheet ended on.
  using DefinitionsSheet = std::function<bool(DefinitionsCopy& copy, int& page)>;
  static void SetDefinitionsSheet(DefinitionsSheet sheet);
  static bool HasDefinitionsSheet();
  // startKind is a place kind (-1 none).
  bool EditDefinitions(int startPage, int startKind);
  void CopyDefinitionsIn(DefinitionsCopy& copy, int startKind);
  void HandDefinitionsBack(DefinitionsCopy& copy);
  int m_nDefinitionsPage = 0;
  // The current pattern takes every place's reservation, in tree order.
  void SaveReservationPattern();
  // Every place loses its reservation, then takes the current pattern's.
  void ApplyReservationPattern();
  // The first pattern of that name becomes current (save, switch, apply);
  // an unknown name: event 1115 and no change.
  void SelectPatternByName(std::string_view name);
  // The patrol level commands (32882 A only ... 32875 all) and their radio
  // mark (none for a stored level out of range).
  void SetPriorityFilter(UINT command);
  void UpdatePriorityFilter(CCmdUI* ui) const;
  // The 'new' definition commands 32928 to 32935 (the last 1 to 8 patrols);
  // the update marks the current one and puts the time of the patrol of that
  // rank after the menu text's tab.
  void SetNewDefinition(UINT command);
  void UpdateNewDefinition(CCmdUI* ui) const;
  // The line kind of the session's access point (-1 without one), and
  // whether it is a serial-port modem line with CdAlwaysOn.
  int GetLineType() const;
  BOOL IsSerialCdAlwaysOn() const;
  // A patrol (or a log import) begins: the counter + 1, the eight patrol
  // times shifted by one with the local time now as the newest, and the views
  // told to recompute their new marks (HINT_NEW_MARKS). UI thread: the patrol
  // thread asks for it with WM_REFRESH_NEW_MARKS.
  void BeginPatrolRecord();

  // ------------------------------------------------------------------
  // Items of the first run and built-in mails (UI thread).
  //
  // A template in the templates place with the next template number: its
  // index, -1 when the list cannot be opened or no number is free.
  int AddTemplateItem(const char* title, int bodyLine, BOOL quote);
  // String id, cut to 600 bytes, '(' and ')' as 0x01 and 0x02, as
  // "~T%06d.MSG"; a file that cannot be written is skipped.
  void WriteDefaultTemplate(int number, UINT id);
  // A received mail with the text as its body; nothing when the received
  // mail's body file cannot be opened.
  void InsertBuiltInMail(std::string_view text, const char* title);
  void InsertWelcomeMessage();
  void InsertThanksMessage();
  void InsertNewYearMessage(int year);

  // ------------------------------------------------------------------
  // New reservations (UI thread). Each answers the new index in its list,
  // or -1 when the list cannot be opened, no composition number is left or
  // (replies and forwards) the shortcut beside the source cannot be added.
  struct NewMailRequest {
    BOOL binary = FALSE;
    std::string destinations;  // CP932, ',' between IDs
    std::string title;         // empty: the default title
    int treeIndex = -1;        // the place where the command was given
  };
  int ReserveNewMail(const NewMailRequest& request);
  struct ReplyMailRequest {
    BOOL binary = FALSE;
    int sourceTreeIndex = -1;
    int sourceIndex = -1;
    BOOL toPoster = FALSE;       // mail to the poster of a message
    int* templateOut = nullptr;  // receives the template chosen
    std::string destinations;    // empty: Reply-To of the header, else the sender
  };
  int ReserveReplyMail(const ReplyMailRequest& request);
  int ReserveForwardMail(int sourceTreeIndex, int sourceIndex);
  // A post, a comment on the entry at index (0: a new post) or, in a
  // library, an upload, in the place at treeIndex whose list is given.
  int ReservePost(CItemArray* list, int index, int treeIndex, int* templateOut);
  int NewTemplate();
  // The address of a mail's Reply-To header field: only the header lines
  // before the first empty line count, the field name in any case, "name
  // <address>" gives the address; several addresses stay a comma list.
  static std::string FindReplyTo(std::string_view body);

  // ------------------------------------------------------------------
  // Entries (UI thread; also the patrol's requests below).
  //
  // Deletes an entry with its composition file and, for mail reservations
  // and sent mail, the shortcut that points at it; notify sends the hints.
  BOOL DeleteEntry(CItemArray* list, int index, BOOL notify);
  void DeleteEntryAt(int treeIndex, int index);
  // The entry's descendants, deepest first, then the entry unless index is 0.
  void DeleteItemTree(CItemArray* list, int index, BOOL notify);
  // Where a message shortcut points: place and entry, both -1 when not found.
  BOOL FindShortcutTarget(int* place, int* entry, const CItem* shortcut);
  // Moves an entry with its children (shortcuts and texts-less entries) to
  // the head of another place: the new index, or -1 with nothing changed.
  int MoveMessage(int sourceTreeIndex, int index, int targetTreeIndex);

  // ------------------------------------------------------------------
  // The patrol's store requests, served on the UI thread while the patrol
  // thread waits.
  //
  // Opens the body file of the mail place of kind k for the text being sent:
  // where the text will go, or -1 (event 1025) when it cannot be opened.
  intptr_t OpenMailTextFile(int kind);
  // Takes the item's rows (template filled for the request's handle name,
  // tabs expanded) and encodes its attachments: 1 ready, 0 when the
  // composition cannot be opened or an attachment cannot be sent (an event
  // names it); nothing may be posted after a 0.
  intptr_t BeginSendItem(CItemRecord* request);
  // Sends the next line: the bytes it adds to the body file (> 0), or 0 at
  // the end (the body file is then closed).
  intptr_t NextSendLine();
  // The composition of a sent item goes; the item stays.
  void OnItemPosted(CItemRecord* request);
  void OnDeleteItemRequest(CItemRecord* request);
  // Whether the text file of the send opened at OpenMailTextFile still works.
  bool IsSentTextLogged() const { return m_send.logList != nullptr && m_send.logOk; }
  // Where the lines of a send go (the line's SendString); nowhere without one.
  using LineSender = std::function<void(std::string_view text)>;
  void SetLineSender(LineSender sender) { m_lineSender = std::move(sender); }

  // ------------------------------------------------------------------
  // The checks before a patrol (UI thread): FALSE after the message of the
  // first problem, the offending item selected.
  BOOL CheckMailReservations();
  // Through the shell; nothing without one.
  void ShowItem(int treeIndex, int entry, BOOL properties);
  BOOL CheckPostReservations();

  // ------------------------------------------------------------------
  // The confirm-then-patrol command (NifDocConfirm.cpp): the reserved
  // places and entries shown before an auto patrol starts.
  struct CollectedItem {
    CItem* entry = nullptr;
    CItem* place = nullptr;
    int entryIndex = -1;
    int placeIndex = -1;
    CItemArray* list = nullptr;  // holds one use of the list
  };
  // Every entry with a reservation state above 1, from the first pending
  // index of each place marked PLACE_HAS_PENDING; a list that cannot be
  // opened is passed over.
  void CollectReservedItems(std::vector<CollectedItem>* items);
  void ReleaseCollectedItems(std::vector<CollectedItem>* items);
  // What the wizard shows and gives back.
  struct ConfirmChoices {
    int filter = 0;  // the patrol level
    BOOL stayOnline = FALSE;
    BOOL fetchForumList = FALSE;
    std::string handleName;  // CP932
    int jumpPlace = -1;
    int jumpEntry = -1;
  };
  // How the wizard ended: IDCANCEL, Finish or one of the jump buttons.
  static constexpr int kConfirmFinish = 12325;
  static constexpr int kConfirmJumpPlace = 249;
  static constexpr int kConfirmJumpEntry = 254;
  using ConfirmWizard = std::function<int(CNifDoc& doc, ConfirmChoices& choices)>;
  static void SetConfirmWizard(ConfirmWizard wizard);
  static bool HasConfirmWizard();
  // The line's part of an auto patrol (not owned; null: none can start).
  void SetAutoPatrolStarter(AutoPatrolStarter* starter) { m_pPatrolStarter = starter; }
  // 32884: saved, checked, confirmed in the wizard, then the patrol.
  void OnConfirmThenPatrol();
  // 0 valid, 1 a bad destination, 2 the expanded list would pass 19,999 bytes.
  static constexpr size_t kMaxDestinationBytes = 19999;
  int ResolveDestinations(std::string* out, std::string_view list) const;
  BOOL FindAddressBookID(std::string* out, std::string_view name) const;
  // Set by the mail check when a mail to send counts more than 270 lines.
  std::atomic<int32_t> m_nLongMail{0};

  // ------------------------------------------------------------------
  // The 56 settings slots of the user archive, in slot order.
  static constexpr int kSettingSlots = 56;
  void GetSettingSlots(std::array<DWORD, kSettingSlots>* slots) const;
  // Takes the first count slots (the unused slots 0, 1 and 31 to 34 are skipped).
  void SetSettingSlots(const DWORD* slots, int count);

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

  // The mail list's sweeps over the mail folders (kind 14, in tree order).
  // Each opens and releases the folders' lists through the cache and holds
  // one list's item lock at a time, so the patrol thread may call them.
  // TRUE when a folder holds an entry with the host's key; the last such
  // entry of the first such folder gets ITEM_LISTED.
  BOOL FlagListedMail(const char* key);
  // Every keyed entry without ITEM_LISTED gets ITEM_GONE and loses its key;
  // ITEM_LISTED is cleared on all.
  void FlagMailGoneFromHost();

  // The place tree (index 0 the root).
  CItemArray& GetPlaceTree() { return m_placeTree; }

  // Sorting received mail by the rules (UI thread). The received-mail
  // entries (kind -17, with thisPatrolOnly only those of the current patrol)
  // go to the folder of the first enabled rule that matches them, in one
  // compaction of the received-mail body file; the place loses its unread
  // mark when nothing unread is left.
  void SortReceivedMail(BOOL thisPatrolOnly);
  // The tree index of the folder the first matching enabled rule names, -1
  // when none matches, it names folder 0 or its folder does not exist.
  int FindAssistTarget(std::string_view title, std::string_view name, std::string_view id, DWORD kind);
  // One use of every mail folder's list while many moves follow; the release
  // drops exactly the uses the open took.
  void OpenAllMailFolders();
  void ReleaseAllMailFolders();
  // The sort command: refused while a patrol runs.
  static constexpr UINT ID_SORT_RECEIVED_MAIL = 32958;
  void OnSortReceivedMail();
  void OnUpdateSortReceivedMail(CCmdUI* ui) const;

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
  // The place's list only when it is in the cache now (a use taken, as
  // OpenPlaceList's); null otherwise. Never reads a file.
  CItemArray* AcquireOpenPlaceList(const CItem* place);
  // The templates place (tree index 4).
  CItemArray* OpenTemplateList() override;
  void ReleaseTemplateList(CItemArray* list) override { ReleasePlaceList(list); }
  // One use less; at the last one the list is saved and deleted (a list
  // whose place was deleted meanwhile is deleted without saving).
  void ReleasePlaceList(CItemArray* list);
  // Writes a changed list to its index file (1032 on a failure).
  void SavePlaceList(CItemArray* list);
  // Empties a place: flags, body file and index file go, the list is deleted
  // (the caller's use with it). Refused while another thread holds the list.
  void DiscardPlaceMessages(CItemArray* list);
  // Keeps a closed conference room under a free number from 21 to 259.
  void RenumberPlaceFiles(int treeIndex);
  // Renames a place's files to a new id (and the place's id with them); an
  // id the record would not keep whole is refused with IDS_BAD_PLACE_NAME.
  BOOL RenamePlaceFiles(int treeIndex, std::string_view newId);
  // The place and then, recursively, each of its children.
  BOOL RenamePlaceTreeFiles(int treeIndex, std::string_view newId);
  // Lists in the cache now.
  int GetCachedListCount() const;

  // ------------------------------------------------------------------
  // The query: a search of the store by word, date and kind on a worker
  // thread, below normal priority. The settings are the members further
  // down; the hits reach m_queryResults only on the UI thread, when the
  // listener's WM_QUERY_DONE handler calls EndQuery.
  static constexpr int kQueryHitLimit = 999;
  static constexpr size_t kQueryHistoryMax = 63;
  // What one search tests, fixed when it starts.
  struct QueryCriteria;
  // UI thread: clears the cancel flag, records the word in the history,
  // hides the results window, clears the hits and takes the snapshot of the
  // cached compositions.
  void BeginQuery();
  // The search from the start place: 1 done, 0 aborted, 2 the hit limit
  // reached, -1 done without hits. Collects into the search's own hits.
  int RunQuery();
  int RunQueryIn(int treeIndex, FILETIME from, FILETIME to);
  BOOL MatchMessage(CItemArray* list, int index, const QueryCriteria& criteria);
  // BeginQuery, then the thread; WM_QUERY_DONE (w: RunQuery's result) goes
  // to the channel given (the main frame's by default). False when a search
  // runs already or the thread cannot start.
  bool StartQuery(qv::UiChannel* listener = nullptr);
  // Any thread: the running search stops before its next entry.
  void AbortQuery() { m_bQueryCancel.store(true); }
  bool IsQueryRunning() const { return m_bQueryRunning.load(); }
  // UI thread, from the WM_QUERY_DONE handler: joins the thread and takes
  // its hits into m_queryResults.
  void EndQuery();
  // Cancels a running search and waits for its end (closing the document).
  void StopQuery();
  // The lower date bound of a mode at the local time now (zero for mode 0 and
  // unknown modes); months and days are clamped to 1-999.
  static FILETIME QueryLowerBound(int mode, const FILETIME& now, const FILETIME& from, int months, int days);
  // Stores the start place and the initial word, runs the sheet through the
  // shell, then shows the results window (the sheet closed with OK) or
  // refreshes it when it is open.
  void RunQuerySheet(int treeIndex, const std::string& word);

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
  // The message template of the request's item applied to the composition
  // being sent (m_pSendComposition); the body's first row, 0 without one.
  int ApplySendTemplate(const CItemRecord& request);
  // The shortcut that points at a reply or forward reservation: the place
  // whose unique id is the item's link and the entry of its list whose
  // unique id is the item's extra (both non-zero). Else both -1 and FALSE.
  BOOL FindShortcutOf(int* place, int* entry, const CItem* item);
  // The composition whose rows the send requests hand to the patrol, or
  // null. Not owned: the composition cache owns it.
  ComposedDocument* m_pSendComposition = nullptr;
  // Breaks every cached composition and template again (the editor settings
  // changed). UI thread.
  void RecountCompositions();

  // The current editor settings, readable from any thread.
  std::shared_ptr<const EditorSettings> GetEditorSettings() const;
  // Replaces them as a whole (normalised) and makes them the current set.
  void SetEditorSettings(const EditorSettings& settings);
  // Normalises m_editor and makes it the current snapshot (after a load or
  // the first-run defaults).
  void PublishEditorSettings();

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
  // The user's values. Members that the patrol thread reads while the UI
  // thread may change them are atomic; the others belong to the UI thread.
  //
  // The patrol.
  std::atomic<bool> m_bPatrolRunning{false};
  std::atomic<int> m_nPatrolCounter{1};         // patrols run; each fetched entry records it
  std::atomic<int> m_nNewDefinition{0};         // entries of the last n + 1 patrols are new (0 to 7)
  std::atomic<int> m_nPatrolLevel{2};           // PATROL_LEVEL 0 to 4
  std::array<FILETIME, 8> m_timePatrols{};      // start times of the last eight patrols, newest first
  std::string m_strUserID;                      // 8 bytes
  std::string m_strPassword;                    // the service password, 24 bytes at most
  std::array<DWORD, 16> m_dwPasswordDerived{};  // made from the password; only the archive uses them
  BOOL m_bNewUser = FALSE;                      // the store was made by this open
  // Times of the archive's head: this save, the line's last hang-up, the last
  // log-out as the host recorded it, and two kept as they were read.
  FILETIME m_timeSaved{};
  FILETIME m_timeLineHungUp{};
  FILETIME m_timeLastLogout{};
  std::array<FILETIME, 2> m_timeReserved{};

  // The counters of numbered files (settings slots 2, 3, 36 and 50).
  int m_nComposedCounter = 0;
  int m_nTemplateCounter = 0;
  int m_nMailFolderCounter = 0;
  int m_nClipFolderCounter = 0;

  // Switches and values of the settings slots (their slot in brackets).
  int m_nTermCurrentLine = 0;              // [4] the terminal's current (last) line
  int m_nTermCaretColumn = 0;              // [5]
  BOOL m_bPostKeepsBrowser = TRUE;         // [6] a post reservation opens no new browser
  BOOL m_bDefaultTemplateQuote = TRUE;     // [7] quote the other's message without a template
  BOOL m_bInsertAtDefaultPosition = TRUE;  // [8] forums and the like go to their fixed folders
  // [9]-[14] the editor's widths and switches: m_editor.
  int m_nLogMode = 1;                        // [15] 0 off, 1 one file, 2 a file per day
  int m_nPrintMarginTop = 12;                // [16] millimetres
  int m_nPrintMarginBottom = 12;             // [17]
  int m_nPrintMarginLeft = 12;               // [18]
  BOOL m_bPrintPageNumbers = FALSE;          // [19]
  BOOL m_bShortFileNames = TRUE;             // [20] received files under 8.3 names
  BOOL m_bTermTypingDuringPatrol = FALSE;    // [21]
  int m_nTermMaxLines = 3000;                // [22]
  BOOL m_bAskBeforeNextUnreadPlace = FALSE;  // [24]
  BOOL m_bReserveNewItems = TRUE;            // [25] a new message starts checked for sending
  BOOL m_bAskBeforeNextNewPlace = FALSE;     // [26]
  BOOL m_bNextNewIncludesFiles = TRUE;       // [28]
  BOOL m_bShowFirstUnread = TRUE;            // [30] when the place changes
  BOOL m_bCheckMailDestinations = TRUE;      // [35] before a patrol
  BOOL m_bLinkUrl = TRUE;                    // [37] a click on a URL opens the web browser
  BOOL m_bLinkMailAddress = TRUE;            // [38] a click on a mail address reserves a mail
  BOOL m_bLinkMessageNumber = TRUE;          // [39] a click on a message number jumps to it
  BOOL m_bHighlightWords = TRUE;             // [40]
  BOOL m_bLinkDoubleClickOnly = FALSE;       // [41]
  BOOL m_bLinkDownload = TRUE;               // [42] "DL#" and "LIB#" reserve a download
  int m_nCurrentPattern = 0;                 // [43] index into m_patterns
  BOOL m_bImeControl = TRUE;                 // [44]
  BOOL m_bQuerySubPlaces = TRUE;             // [45]
  BOOL m_bQueryTitlesOnly = FALSE;           // [46]
  BOOL m_bQueryMatchCase = FALSE;            // [47]
  BOOL m_bQueryResultsShown = FALSE;         // [48]
  BOOL m_bShowPatrolStatusBar = TRUE;        // [49]
  BOOL m_bMinimizeTerminals = TRUE;          // [51] during a patrol
  std::array<DWORD, 3> m_dwReservedSlots{};  // [53] to [55], kept as they were read

  // Line and host timing.
  int m_nTimeout = 120000;  // ms
  int m_nIdleTime = 800;    // ms

  // Folders (OS paths ending in '/').
  std::string m_strDownPath;
  std::string m_strUpPath;
  std::string m_strLogPath;
  std::string m_strImportPath;
  int m_nImportFilterIndex = 0;
  std::string m_strExportPath;
  std::string m_strSaveEnclosurePath;
  std::string m_strAddEnclosurePath;
  std::string m_strTextPath;

  // The web browser that links open ("%1" stands for the URL).
  std::string m_strWebPath;
  std::string m_strWebServiceName;
  std::string m_strWebTopicName;
  std::string m_strWebDdeCommand;
  BOOL m_bUseWebDde = FALSE;
  // Tool tips of the place tree and the subject tree.
  BOOL m_bEnablePlaceTip = TRUE;
  BOOL m_bEnableSubTip = FALSE;

  // The editor settings as the archive reads and writes them (slots 9-14,
  // the first three strings of group 6, the face-mark list). The snapshot
  // the editor reads is made from them by PublishEditorSettings.
  EditorSettings m_editor;
  std::array<DWORD, 3> m_dwEditorSwitchSlots = {TRUE, TRUE, TRUE};  // slots 12-14 as read
  // The communication log's names.
  std::string m_strLogFileName;
  std::string m_strLogPrefix;

  // The terminal: m_nTermMaxLines lines of 80 bytes, a ring from m_nTermRingStart.
  static constexpr int kTermColumns = 80;
  std::vector<char> m_terminalBuffer;
  int m_nTermRingStart = 0;

  // Fonts: the text views', the printer's and the trees'.
  LOGFONT m_lfText{};
  LOGFONT m_lfPrint{};
  LOGFONT m_lfTree{};
  // The default fonts at the screen's pixels per inch.
  static LOGFONT DefaultTextFont();
  static LOGFONT DefaultPrintFont();
  static LOGFONT DefaultTreeFont();

  // Templates per TEMPLATE_PURPOSE 0 to 10: the template number a new item
  // starts from, and whether its properties open at once.
  static constexpr int kTemplatePurposes = 11;
  std::array<int, kTemplatePurposes> m_nDefaultTemplates{};
  std::array<BOOL, kTemplatePurposes> m_bOpenProperties{};
  // The browser's class-wide layout values L1 to L3 and L6 to L22 (L12 is
  // reserved and stored as 0), archived once per document.
  static constexpr int kBrowserDefaults = 20;
  static constexpr int kBrowserLayoutValues = 22;
  std::array<DWORD, kBrowserDefaults> m_dwBrowserDefaults{};
  static std::array<DWORD, kBrowserDefaults> InitialBrowserDefaults();

  // Patrol-action definitions by place kind 0 to 17 (10, 11 and 14 stay
  // empty), and the reservation patterns.
  static constexpr int kReserveTables = 18;
  std::array<CReserveArray, kReserveTables> m_reserveTables;
  // Held shared by readers on other threads, alone while the UI thread
  // replaces the tables' contents.
  mutable std::shared_mutex m_reserveTablesLock;
  std::vector<std::unique_ptr<CRsrvPat>> m_patterns;

  // The address book and its window, the mail-sorting rules.
  std::vector<std::unique_ptr<CIDInfo>> m_addressBook;
  BOOL m_bAddressBookShown = FALSE;
  POINT m_ptAddressBook{40, 40};
  std::vector<std::unique_ptr<CAssist>> m_assistRules;

  // Highlighted words, the query's words, range and hits, and the
  // results window.
  std::vector<std::string> m_highlightWords;
  std::string m_strLastSearchWord;
  std::list<std::string> m_searchHistory;  // most recent first
  FILETIME m_timeQueryFrom{};
  FILETIME m_timeQueryTo{};
  std::vector<CQueryHit> m_queryResults;
  RECT m_rcQueryResults{};
  BOOL m_bQueryHighlight = FALSE;  // the message pane marks the query's word
  // The settings of a search that the archive does not keep.
  int m_nQueryStartPlace = 0;  // tree index
  int m_nQueryDateMode = 0;    // 0 any, 1 from-to, 2 last months, 3 last days
  int m_nQueryMonths = 1;
  int m_nQueryDays = 7;
  int m_nQueryKindFilter = 0;         // 0-14, the kind combo's entries
  std::string m_strQueryInitialWord;  // the sheet's word; empty: m_strLastSearchWord
  std::atomic<bool> m_bQueryCancel{false};
  std::atomic<bool> m_bQueryRunning{false};

  // Windows: the saved child windows, the properties window (-1 unknown,
  // 0 closed, 1 open) and its position, the favourites menu's entries
  // (tree indexes), and the key table.
  std::list<CWindowRecord> m_windowRecords;
  int m_nPropertiesShown = -1;
  POINT m_ptProperties{};
  std::vector<int> m_favoriteMenuEntries;
  std::vector<ACCEL> m_accelerators;

 private:
  // The query's thread state (see NifDocQuery.cpp).
  struct QueryState;
  std::unique_ptr<QueryState> m_pQuery;
  void CollectHit(int32_t placeUid, int32_t entryUid);
  size_t CollectedHitCount() const;
  // The mail folders' lists OpenAllMailFolders took.
  std::vector<CItemArray*> m_heldMailFolders;
  // Set while SortReceivedMail moves: MoveMessage leaves the targets' saves
  // to it, which makes them before the received mail's delete batch ends.
  bool m_bDeferMoveSaves = false;
  CItemArray* OpenListForQuery(int treeIndex);
  void ReleaseListForQuery(CItemArray* list);
  // One use of a list less (its hold already dropped).
  void DropListUse(CItemArray* list);

  // The archive's groups.
  UserArchiveObjects ArchiveObjects();
  void StoreArchive(qv::CArchive& ar);
  std::vector<CWindowRecord> WindowsToStore() const;
  void LoadArchiveGroups(qv::CArchive& ar);
  void TakeLoadedValues(UserArchiveValues& v);
  void CheckLoadedPlaceTree() const;
  void ClampLoadedValues();
  // Removes the files an open of a new ID made (the folder was new).
  void RemoveNewUserFolder(const std::string& folder);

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
  CItemArray* OpenList(CItem* place, bool create, bool reader = false);
  // Callers hold the cache lock.
  void SaveLocked(CItemArray* list, PendingEvents* events);
  std::string KeepUnreadableFile(const std::string& indexPath);
  int NewNumber(int* counter, const char* pattern);
  // Moves the index and body files of a place (either may be missing).
  bool MovePlaceFiles(const std::string& fromIndex, const std::string& toIndex, bool moveIndex);
  bool PlaceNameTaken(int treeIndex, const std::string& indexName) const;
  bool RekeyList(CItemArray* list, const std::string& newKey);

  // Callers of the tree walks hold the tree's lock.
  void ClearReservations();
  // The place above place (nullptr for none); the handle name taken from
  // from: its own name, or the root's where it has none (or from is null).
  const CItem* ParentPlace(const CItem* place) const;
  const char* HandleNameOf(const CItem* from) const;
  // A list that DeletePlace took out of the cache while others still use it:
  // freed at its last release, never saved.
  bool IsOrphanLocked(const CItemArray* list) const;
  // Whether an OS path names a file directly inside the user folder.
  bool IsInUserFolder(const std::string& path) const;

  const uint32_t m_nSerial;
  std::string m_strTitle;
  std::string m_strPathName;
  bool m_bModified = false;
  qv::Settings* m_pSettings = nullptr;
  int32_t m_nLoadedVersion = 0;
  // Set while a load checks the password as soon as the block is read.
  const std::string* m_pPasswordToMatch = nullptr;
  DocumentShell* m_pShell = nullptr;
  const SessionState* m_pSession = nullptr;
  AutoPatrolStarter* m_pPatrolStarter = nullptr;
  AcceleratorTable m_hAccel;
  mutable std::mutex m_folderMutex;
  std::string m_strUserFolder;
  CItemArray m_placeTree;

  // Index-file names are at most 12 bytes: a short hash taking eight bytes
  // at a time does, and a name built on the stack is looked up without
  // making a string of it. Its value keeps 32 bits (plenty for the lists
  // of one user): the table's bucket division of a small value is quicker.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept {
      uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
      auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
      };
      const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
      size_t n = name.size();
      for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
      }
      if (n > 0) {
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(p[i]) << (8 * i);
        mix(w);
      }
      return static_cast<size_t>(h >> 32);
    }
  };
  mutable qv::CriticalSection m_csPlaceLists;
  std::unordered_map<std::string, std::unique_ptr<CItemArray>, NameHash, std::equal_to<>> m_mapPlaceLists;
  std::unordered_map<int32_t, std::unique_ptr<ComposedDocument>> m_mapComposedDocs;
  std::unordered_map<int32_t, std::unique_ptr<ComposedDocument>> m_mapTemplateDocs;
  std::vector<std::unique_ptr<CItemArray>> m_orphanLists;  // under m_csPlaceLists
  ListLeftoverSweeper m_listLeftovers;                     // under m_csPlaceLists
  ComposedDocumentFactory m_composedFactory;
  mutable std::mutex m_editorMutex;
  std::shared_ptr<const EditorSettings> m_editorSnapshot;
  mutable std::mutex m_counterMutex;

  std::deque<std::unique_ptr<CEventEntry>> m_events;
  int m_nEventLogMax = 100;
  DocumentViews m_views;

  // The send state of the patrol's body requests.
  struct SendState {
    std::vector<std::string> rows;
    size_t nextRow = 0;
    bool rowsDone = true;
    std::vector<std::string> blocks;  // the attachments' encoded blocks
    int cursor = -1;                  // -1 rows; else blocks started
    size_t blockAt = 0;               // where the current block's rest begins
    CItemArray* logList = nullptr;    // the mail place whose body file takes the text
    bool logOk = false;
  };
  SendState m_send;
  LineSender m_lineSender;
  void SendString(std::string_view text) {
    if (m_lineSender) m_lineSender(text);
  }
  void ResetSendRows();
  void CloseSentLog();
  void LogSent(std::string_view text);
  int ResolveRequestIndex(const CItemRecord* request) const;
  bool IsCachedList(const CItemArray* list) const;
  // Only a message shortcut goes with a deleted reservation.
  bool IsMessageShortcut(int treeIndex, int index);
  // The message box of a check, then the item selected.
  void StopAt(int treeIndex, int index);
  // Shared end of the four creations.
  int AppendReservation(CItemArray* list, CItem& item, DWORD mask, int parent);
  void ApplyDefaultTitle(CItem& item, int templateNumber, bool clearAutoTitle);
};
