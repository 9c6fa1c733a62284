// One place tree or one place's message list: CItem records linked into a
// tree by array index, with the counts and place flags the tree shows, unique
// ids, the index file and the body file beside it. The UI thread and the
// patrol thread share a list; the item lock guards the records, the body lock
// the body file. Which lists are open, and under which names, is the
// document's cache, not the list's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/FileTime.h"
#include "platform/StdioFile.h"
#include "platform/Sync.h"
#include "platform/Win32Types.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "store/MyFile.h"

class CItemArray : public qv::CObject {
 public:
  CItemArray();
  ~CItemArray() override;
  CItemArray(const CItemArray&) = delete;
  CItemArray& operator=(const CItemArray&) = delete;

  static const qv::CRuntimeClass* RuntimeClass();  // "CItemArray", schema 1 (registered on first use)
  const qv::CRuntimeClass* GetRuntimeClass() const override;
  // The record array and the counted tail. Loading checks every link and
  // refuses a list that is not one consistent tree (ArchiveError).
  void Serialize(qv::CArchive& ar) override;

  int AddRef();
  int Release();  // returns the new use count
  // Release unless it is the last use: false (and nothing changed) when one
  // use is left, so that the last one can go under the cache lock.
  bool ReleaseIfNotLast();
  // Deletes every record. Reports whether it acted (refused while another
  // thread holds the list).
  bool RemoveAll();

  // The threads that hold the list through the document's cache, one count
  // per thread. While another thread holds it, DeleteItem, MoveItem and
  // RemoveAll are refused (the document logs 1075 and beeps). Holders are
  // added under the cache lock only; a thread may drop its own hold at any
  // time, and any thread may ask.
  void AddHolder();
  void RemoveHolder();
  bool IsHeldByAnotherThread() const;
  // A reader's hold (the query's): it keeps the list in use but never
  // refuses another thread's structural change; the reader copies what it
  // reads under the item lock and checks entries again by unique id.
  void AddReader() { m_nReaders.fetch_add(1, std::memory_order_relaxed); }
  void RemoveReader() { m_nReaders.fetch_sub(1, std::memory_order_relaxed); }
  int GetReaderCount() const { return m_nReaders.load(std::memory_order_relaxed); }

  // Reading. Every index is checked: outside the list the answer is -1, 0,
  // FALSE, an empty text or nullptr.
  int GetCount() const { return m_nCount.load(std::memory_order_acquire); }
  // The record itself. Its links belong to the list; change them only through
  // the list's operations. Hold m_csItems while using a record that another
  // thread may change.
  CItem* GetAt(int index) const;
  // The record and its kind (-1 without a record) under one lock, for walks
  // that look at every record's kind.
  CItem* GetAt(int index, int* kind) const;
  // Several fields of one record under one hold of the lock, for walks that
  // look at a few of each record's; outside the list each is what its own
  // getter gives there.
  struct Fields {
    int kind = -1, number = -1, extra = -1, reservation = -1;
    DWORD flags = 0;
  };
  Fields GetFields(int index) const;
  int GetParent(int index) const;
  int GetNextSibling(int index) const;
  int GetPrevSibling(int index) const;
  // Index -1 asks for the top: 0 when the list has records.
  int GetFirstChild(int index) const;
  int GetLastChild(int index) const;
  int GetNumber(int index) const;
  int GetBodyOffset(int index) const;
  int GetSize(int index) const;
  int GetLineCount(int index) const;
  int GetKind(int index) const;
  DWORD GetFlags(int index) const;
  int GetExtra(int index) const;
  int GetLink(int index) const;
  int GetUniqueId(int index) const;
  FILETIME GetTime(int index) const;
  int GetReservation(int index) const;
  // Copies of the texts, taken under the item lock.
  std::string GetTitle(int index) const;
  std::string GetId(int index) const;
  std::string GetKey(int index) const;
  std::string GetName(int index) const;
  std::string GetUserID(int index) const;
  std::string GetFilePath(int index) const;
  BOOL IsRead(int index) const;
  BOOL HasAttachment(int index) const;
  BOOL IsMarked(int index) const;
  BOOL IsNew(int index) const;
  BOOL IsConferencePlace() const;
  // An unread entry with a body below index. For index 0 the cached state
  // answers FALSE at once and the answer is stored back.
  BOOL HasUnread(int index);
  // The titles of the ancestors, top down, joined by " / ".
  std::string GetPathText(int index) const;
  // The subject-tree image of an entry.
  int GetIconIndex(int index, BOOL open, BOOL threadView) const;

  // Single fields; each marks the list dirty.
  void SetNumber(int index, int number);
  void SetLink(int index, int link);
  void SetBodyOffset(int index, int offset);
  void SetBodySize(int index, int size);
  void SetLineCount(int index, int lines);
  void SetTemplate(int index, int templateNumber);
  void SetExtra(int index, int extra);
  void SetTime(int index, FILETIME time);
  void SetTitle(int index, const char* title);  // 63 bytes kept
  void SetId(int index, const char* id);        // 12 bytes
  void SetName(int index, const char* name);    // 39 bytes
  void SetKey(int index, const char* key);      // 8 bytes
  void SetUserID(int index, const std::string& text);
  void SetFilePath(int index, const std::string& text);
  DWORD SetFlagBits(int index, DWORD bits, DWORD mask);  // CItem::SetFlagBits' result; 0 outside
  void SetReservation(int index, int state);
  void ClearReservation(int index) { SetReservation(index, -1); }
  void SetFirstPending(int index);
  void MarkRead(int index);
  // MarkRead for many entries, the unread state looked at once at the end.
  // Indexes outside the list are passed over.
  void MarkReadMany(const std::vector<int>& indexes);
  void MarkAllRead();
  void ToggleMark(int index);
  void SetMark(int index);
  void ClearMarks();
  void AddOutgoing();
  void RemoveOutgoing();

  // Structure.
  int NextUniqueId();
  // The new index, or -1 when parent is neither -1 nor a record.
  int AddItem(int parent, int number, int offset, const char* id, const char* title, int kind, int lines, FILETIME time,
              const char* key, const char* name, int extra, int extra2);
  int AddItemDefaults(int parent, int number, int offset, const char* id, const char* title, int kind, int lines);
  // A forum and its four standard sub-places; the forum's index.
  int AddForum(int parent, const char* id, const char* title);
  // Appends the request's item under the request's index; the new index or -1.
  int AppendItem(CItemRecord* rec);
  void UpdateItem(CItemRecord* rec);
  // Each reports whether it acted.
  bool DeleteItem(int index);
  // Deletions between Begin and End gather their bodies; the last End cuts
  // them all out of the body file in one pass, fixes the offsets once and
  // saves the index file once, as crash-safe as a single deletion's cut.
  void BeginDeleteBatch();
  void EndDeleteBatch();
  class DeleteBatch {
   public:
    explicit DeleteBatch(CItemArray& list) : list_(list) { list_.BeginDeleteBatch(); }
    ~DeleteBatch() { list_.EndDeleteBatch(); }
    DeleteBatch(const DeleteBatch&) = delete;
    DeleteBatch& operator=(const DeleteBatch&) = delete;

   private:
    CItemArray& list_;
  };
  // DeleteItem for many records, with the result of deleting them one by one
  // from the highest index down (repeats and indexes outside the list are
  // passed over); the number deleted. The remaining records' links are
  // renumbered in one pass. A batch with a body to cut out of the body file
  // goes one by one inside a DeleteBatch, so the file is compacted once.
  int DeleteItems(std::vector<int> indexes);
  bool MoveItem(int newParent, int index);
  BOOL AdoptComments(int parent, int number);

  // Searches from the end of the list towards index 1.
  int FindByUniqueId(int id) const;
  int FindByNumber(int number) const;
  int FindByNumberAndKind(int number, int kind) const;
  int FindByNumberKindTime(int number, FILETIME time, int kind) const;
  int FindByKey(const char* key) const;
  int FindByTitleAndTime(const char* title, FILETIME time) const;
  int FindByTitleSince(const char* title, FILETIME time) const;
  int FindMatching(const CItemRecord* rec) const;
  // Depth first below parent, first hit.
  int FindByIdKindNumber(int parent, const char* id, int kind, int number) const;
  int FindByIdAndKind(int parent, const char* id, int kind) const;
  int FindByTitle(int parent, const char* title) const;
  int FindNumberInTree(int parent, int number) const;
  int FindByLinkInTree(int parent, int link) const;
  // Whether a record below parent (not parent itself) carries any of the flag bits.
  bool HasFlagBelow(int parent, DWORD flags) const;
  // Direct children only.
  int FindChildOfKind(int parent, int kind) const;
  // The index of a record of this list, -1 for any other pointer.
  int IndexOfRecord(const CItem* record) const;
  int FindFirstPending() const;

  int NextInThread(int index, BOOL nextReservation) const;
  // 0 when a numbered reply title was folded, else 1.
  int MakeReplyTitle(std::string* out, int index, BOOL noFold) const;
  void MakeForwardTitle(std::string* out, int index) const;
  void NotifyUnread();
  void NotifyAncestors(int index) const;

  // 0 no file (an empty list), 1 loaded, 2 unreadable or malformed (the list
  // is left empty). The path becomes the list's index path either way. A
  // compaction cut short by a crash is finished or undone first. When the
  // file is there but could not be opened at all, openError (if given) gets
  // the reason; else its cause is none.
  int Load(const std::string& indexPath, CItem* place, qv::FileError* openError = nullptr);
  // How many records the last list this thread read were read on several
  // threads at once (a long list from a file of 1 MB or more; 0 for others).
  static uint32_t RecordsReadSideBySide();
  // 1 written (or nothing to write), 0 failed; a failed save leaves the old file as it was.
  int Save(const std::string& indexPath);

  // The index file the list belongs to: set by Load, moved by the document
  // when the place's files are renamed. Its file name is the list's key.
  std::string GetIndexPath() const;
  void SetIndexPath(const std::string& path);
  std::string GetIndexFileName() const;
  // The body file beside the index file (the kind letter raised by one);
  // empty when the list has no index path.
  std::string GetDataFilePath() const;
  // The body file that goes with an index file ("" when the name has no
  // place-file extension).
  static std::string BodyPathOf(std::string_view indexPath);

  // The body file. Every operation holds the body lock for its run. Write
  // and read failures of an open file throw qv::FileError; an append that
  // fails part-way is cut off again first.
  //
  // Opens the writer, creating the file when missing (never truncating),
  // others denied writing, positioned at the end: 0, or -3 when it cannot be
  // opened (1025) or already holds 2 GiB. Records whose bodies lie beyond
  // the end of the file lose them first (size and lines 0, an event).
  int OpenDataFile();
  void CloseDataFile();
  // Where a body written now starts; -1 without a writer.
  int GetDataPosition();
  // Each returns the bytes written, or -3 without a writer or when the file
  // would pass 2^31 - 1 bytes (nothing is written then; an event says so).
  int WriteDataString(std::string_view text);
  // Every line followed by CR LF, as one block.
  int WriteDataLines(const std::vector<std::string>& lines);
  int WriteData(const void* bytes, size_t count);
  int ReadData(void* bytes, int count);
  // fgets-style: up to size - 1 bytes, stopping after an LF; nullptr at the end.
  char* ReadDataLine(char* buffer, int size);
  void SeekData(int offset);
  void SeekDataToEnd();
  int GetDataLength();
  void SetDataLength(int length);
  // Opens the reader read-only, sharing everything, at offset (the writer's
  // appends are visible to it): 0, or -3 when it cannot be opened (1025).
  int OpenDataReader(int offset);
  void CloseDataReader();
  // The entry's body: what lies inside the file of [offset, offset + size);
  // empty for size 0, a bad range or a file that cannot be opened.
  void GetBodyText(std::string* out, int index);
  // The body as the query engine searches it (DisplayText.h).
  void GetDisplayText(std::string* out, int index);

  std::atomic<int32_t> m_nUseCount{0};
  std::atomic<int32_t> m_nLastNumber{-1};
  std::atomic<BOOL> m_bHasUnread{FALSE};
  std::atomic<BOOL> m_bDirty{FALSE};
  // A FILETIME read and written whole by either thread.
  class AtomicFileTime {
   public:
    AtomicFileTime& operator=(FILETIME t) {
      ticks_.store(qv::ToTicks(t));
      return *this;
    }
    operator FILETIME() const { return load(); }
    FILETIME load() const { return qv::FromTicks(ticks_.load()); }
    void store(FILETIME t) { ticks_.store(qv::ToTicks(t)); }

   private:
    std::atomic<uint64_t> ticks_{0};
  };
  AtomicFileTime m_timeLastSearch;
  std::atomic<int32_t> m_nFirstPending{-1};
  CItem* m_pPlace = nullptr;  // the owning place in the place tree (not owned); null for the tree itself
  std::atomic<int32_t> m_nNextUniqueId{256};
  std::atomic<int32_t> m_nMarked{0};
  std::atomic<int32_t> m_nOutgoing{0};
  mutable qv::CriticalSection m_csItems;
  mutable qv::CriticalSection m_csBody;

 private:
  // Callers hold m_csItems.
  CItem* Rec(int index) const;
  bool InRange(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }
  void ResetState();
  void Unlink(int index);
  // DeleteItem's work on the record before it leaves the array: the outgoing
  // count, its place among its siblings (its children take it), its mark.
  // False (nothing done) for the head while it has children.
  bool DetachForDelete(int index, bool* bodyToCut);
  void LinkAsLastChild(int parent, int index);
  // Compaction of the body file when a record goes (DeleteItem).
  struct BodyCut {
    bool active = false;
    int64_t offset = 0, end = 0;
    std::vector<CItem*> later;  // records wholly after the cut
  };
  BodyCut PlanBodyCut(int index) const;
  void ApplyBodyCut(const BodyCut& cut);
  // The cuts of a delete batch (under m_csItems).
  int m_nDeleteBatch = 0;
  std::vector<std::pair<int64_t, int64_t>> m_batchCuts;
  void ApplyBatchCuts(std::vector<std::pair<int64_t, int64_t>> cuts);
  // One compaction: the writer opened, work given the body file's length
  // (it notes each record whose offset it moves), and on a failure the
  // offsets put back, the ".new" files removed and the failure reported.
  using Moves = std::vector<std::pair<CItem*, int32_t>>;
  void RunCompaction(const std::function<void(int64_t length, Moves& moved)>& work);
  // Writes the body file without the sorted, disjoint ranges beside the old
  // one, then the index, and moves both over the old pair (kill points named
  // after points). Callers hold m_csBody with the writer open; throws FileError.
  void WriteCompactedPair(const std::vector<std::pair<int64_t, int64_t>>& ranges, int64_t length,
                          const std::string& points);
  void ClearRecords();
  bool RefuseIfHeldElsewhere() const;
  // Callers hold m_csBody (and for the repair also m_csItems).
  bool OpenWriterLocked(const std::string& path, bool* tooLong);
  int RepairBodiesBeyond(int64_t length);
  bool OpenReaderLocked(const std::string& path);
  void ReportTooLong() const;
  static void RecoverInterruptedCompaction(const std::string& indexPath);
  void SetPlaceFlag(DWORD flag, bool on);
  void LowerPendingTo(int index);
  int FindFirstPendingLocked() const;
  BOOL HasUnreadBelow(int index) const;
  bool IsInSubtree(int node, int root) const;
  template <typename Match>
  int FindFromEnd(Match match) const;
  template <typename Match>
  int FindDepthFirst(int parent, Match match) const;
  int AppendRecord(std::unique_ptr<CItem> item);
  void ReadTail(qv::CArchive& ar);
  void WriteTail(qv::CArchive& ar) const;
  struct LoadedCounts {
    int marked = 0, outgoing = 0, firstPending = -1;
    int32_t highestId = 0;
    bool missingLinkNumbers = false;  // a record whose link is -1
    bool unknownSizes = false;        // a record whose size is -1
    bool parentsFirst = true;         // every parent before its child
  };
  struct LoadedLinks {
    int32_t parent, next, prev, first;
  };
  // Takes the loaded record i into the counts and links, while it is fresh.
  void NoteLoaded(int i, const CItem& r, LoadedCounts* counts, std::vector<LoadedLinks>* links) const;
  // A load from memory: reads at most left of the records that follow, the
  // first of them record number first (first > 0), on several threads, and
  // notes them as NoteLoaded would have; returns how many it read. The
  // records from the first one it does not read on are the caller's.
  uint32_t LoadSplit(qv::CArchive& ar, const qv::CRuntimeClass* itemClass, uint32_t first, uint32_t left,
                     LoadedCounts* counts, std::vector<LoadedLinks>* links);
  // FALSE unless the links form one consistent tree; fills the last children.
  // parentsFirst: every parent stands before its child, so no parent chain
  // can come back to itself and that walk is left out.
  bool CheckLoadedList(const std::vector<LoadedLinks>& links, bool parentsFirst);
  void RepairCounts(const LoadedCounts& counts);
  void RepairLinkNumbers();
  void RepairUnknownSizes();

  qv::StdioFile m_fileWriter;
  CMyFile m_fileReader;
  mutable std::mutex m_pathMutex;
  std::string m_strIndexPath;
  struct Holder {
    std::atomic<uint64_t> thread{0};
    std::atomic<int32_t> count{0};
  };
  static constexpr int kHolderSlots = 8;
  Holder m_holders[kHolderSlots];
  std::atomic<int32_t> m_nUnnamedHolds{0};  // holds of threads beyond the slots
  std::atomic<int32_t> m_nReaders{0};

  std::vector<std::unique_ptr<CItem>> m_items;
  // What the last Serialize found to repair (read by Load).
  bool loadedMissingLinks_ = false;
  bool loadedUnknownSizes_ = false;
  // Beside each record, kept in step with its links: its parent, so that
  // upward walks need not touch the records, and its last child, so that an
  // append need not walk the sibling chain.
  struct NodeLinks {
    int32_t parent;
    int32_t lastChild;
  };
  std::vector<NodeLinks> m_nodes;
  std::atomic<int> m_nCount{0};
};
