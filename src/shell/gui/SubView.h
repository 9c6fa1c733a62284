// The browser's subject pane: a lazy tree over the entries of the current
// place's list (one node per entry, children made and sorted the first time
// their parent expands), as a comment tree or, in a conference room, flat in
// thread order. It follows the caret into the frame, walks to the next or
// previous entry by condition, deletes entries, cycles reservations, renames
// outgoing items in place, follows shortcuts and drags received mail into
// mail places. The options it shows with come from the browser's state.
#pragma once

#include <QAbstractItemModel>
#include <QCollator>
#include <QIcon>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "shell/gui/BrowserPanes.h"
#include "shell/gui/MyTreeView.h"
#include "store/DocumentView.h"

class CItem;
class CItemArray;
class CNifDoc;
class CSplitterFrame;
class QMimeData;
struct ImageLists;

// The nine display options of the subject tree.
struct SubjectOptions {
  int sortKey = 1;  // 0 registration, 1 number, 2 title, 3 user ID, 4 handle name, 5 date
  bool reverse = false;
  bool showHandle = false;
  bool showNumber = false;
  bool showDate = false;
  bool showSize = false;
  bool showRefCount = false;
  bool commentTree = true;
  bool alwaysDelete = true;
};

class SubjectModel final : public QAbstractItemModel {
 public:
  static constexpr int kLazyRows = 64;
  struct Node {
    int entry = -1;
    mutable int row = 0;  // as last recorded (see RowOf)
    Node* parent = nullptr;
    mutable int shifts = 0;       // rows added or removed among the children since all were numbered
    std::vector<Node*> children;  // owned (plain pointers: rows move as one block)
    bool fetched = false;
    bool expanded = false;
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() {
      for (Node* child : children) delete child;
    }
  };

  explicit SubjectModel(const ImageLists* images, QObject* parent = nullptr);
  ~SubjectModel() override;

  // < 0, 0 or > 0: the order of two sibling entries of the list.
  static int Compare(const CItemArray& list, const SubjectOptions& options, const QCollator& collator, int a, int b);
  // The item text of an entry.
  static QString ItemText(const CItemArray& list, const SubjectOptions& options, int index);
  // The overlay (0-4) and the state image (0 none) of an entry.
  static int Overlay(CItemArray& list, int index);
  static int StateImage(const CItemArray& list, int index, bool alwaysDelete);

  // A new list (null: none); the model resets once and makes the root again.
  void SetList(CItemArray* list);
  CItemArray* List() const { return list_; }
  void SetOptions(const SubjectOptions& options);
  const SubjectOptions& Options() const { return options_; }
  void SetToolTips(bool on) { tips_ = on; }
  // With the comment tree off in a list with comment trees.
  bool IsFlat() const;

  QModelIndex IndexOfEntry(int entry) const;
  int EntryOf(const QModelIndex& index) const;
  bool HasItem(int entry) const;
  bool WasFetched(int entry) const;
  void SetExpanded(const QModelIndex& index, bool expanded);
  // The entry under which an entry's item stands (-1 none).
  int ViewParent(int entry) const;

  // Hints: an entry appended (its item made when its parent was expanded
  // once), deleted (later entries move down by one), changed, moved.
  void EntryAdded(int entry);
  void EntryDeleted(int entry);
  void EntryChanged(int entry);
  void EntryMoved(int entry);
  // The entry's children changed: those without an item get one when the
  // entry was expanded once (a deleted entry's children take its place).
  void ChildrenChanged(int entry);
  void AllChanged();

  // Called with the new title when a label edit ends.
  std::function<void(int entry, const QString& title)> onRenamed;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;

 private:
  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(Node* node) const;
  int RowOf(const Node* node) const;
  void Renumber(Node* parent) const;
  void Shifted(Node* parent) const;
  void RemoveNode(Node* node);
  bool InList(int entry) const;
  bool HasViewChildren(int entry) const;
  std::vector<int> Children(int entry) const;
  std::vector<int> ThreadOrder() const;
  void Sort(std::vector<int>& entries) const;
  int SortedRow(const Node* parent, int entry) const;
  int ThreadRow(int entry) const;
  void InsertNode(Node* parent, int row, int entry);
  void Record(Node* node);
  void DropNode(Node* node);
  QIcon Icon(int image, int overlay) const;

  const ImageLists* images_;
  CItemArray* list_ = nullptr;
  SubjectOptions options_;
  bool tips_ = false;
  QCollator collator_;
  std::unique_ptr<Node> root_;
  std::vector<Node*> table_;  // entry index -> node (null: no item yet)
  int changing_ = 0;
  mutable std::map<int, QIcon> icons_;
};

class CSubView final : public CMyTreeView, public SubjectPaneApi, public DocumentView {
 public:
  static constexpr UINT kCmdDelete = 32771;
  static constexpr UINT kCmdAllRead = 32885;
  static constexpr UINT kCmdReservation = 32964;
  static constexpr UINT kCmdGoToOrigin = 32937;
  static constexpr UINT kCmdFollowShortcut = 32989;
  static constexpr UINT kCmdPrint = 57607;
  static constexpr UINT kCmdNextPane = 57680;
  static constexpr UINT kCmdNextPane2 = 32812;
  static constexpr UINT kCmdPrevPane = 57681;
  static constexpr UINT kCmdPrevPane2 = 32871;
  static constexpr UINT kCmdNewBrowser = 32923;  // the main frame's
  static constexpr const char* kMimeType = "application/x-quorvel-entry";

  CSubView(CNifDoc& doc, CSplitterFrame& frame, const ImageLists* images, QWidget* parent = nullptr);
  ~CSubView() override;

  SubjectModel& Model() { return model_; }
  void OnInitialUpdate();
  // New options: the tree is filled again with them.
  void SetOptions(const SubjectOptions& options);
  const SubjectOptions& Options() const { return model_.Options(); }

  void SetList(CItemArray* list);
  void ShowListItems();
  void Refill();
  void DeleteAllItems();
  int GetCaretIndex() const;
  CItem* GetCaretItem(int* index) const;
  QString GetCurrentTitle() const;

  bool NextEntry(int from, bool unread, bool newOnly);
  bool PrevEntry(int from, bool newOnly);
  bool NextMarked(int from);
  bool PrevMarked(int from);
  bool NextComposing(int from);
  bool PrevComposing(int from);
  int NextVisibleIndex(int index);
  int PrevVisibleIndex(int index);
  bool ShowFirstUnreadOrLast();
  // Whether a new list opens its root; the old setting.
  bool SetExpandRoot(bool on) {
    const bool was = expandRoot_;
    expandRoot_ = on;
    return was;
  }
  void UpdatePropertyWindow(int index);
  // Where the properties window shows an entry; nothing without one.
  static std::function<void(CSplitterFrame& frame, int index, CItem* entry, CItemArray* list)> showProperties;

  // The next allowed reservation state of an entry, stored and announced;
  // false for an entry outside the list.
  bool CycleReservation(int entry);
  // The title of an outgoing item as edited (cut to 41 bytes of CP932).
  void RenameEntry(int entry, const QString& title);
  // The mail drag: whether a place takes dropped mail, what a drag carries
  // (the source place and entry of this document), and the drop's move.
  static bool IsMailDropTarget(const CNifDoc& doc, int treeIndex);
  static bool DecodeMailDrag(const CNifDoc& doc, const QMimeData* mime, int* treeIndex, int* entry);
  static bool DropMail(CNifDoc& doc, const QMimeData* mime, int targetTreeIndex);
  // The frame's place selected again (after its mail moved away).
  void ReselectPlace();

  // SubjectPaneApi.
  void ShowList(CItemArray* list) override { SetList(list); }
  bool SelectEntry(int index) override;
  int GetCaretEntry() const override { return GetCaretIndex(); }
  void StoreOptions(CBrowserState& state) const override;

  // DocumentView.
  void OnHint(uint32_t hint, const HintObject& object) override;

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

 protected:
  void OnStateImageClick(const QModelIndex& index) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum class Test { Body, Unread, New, Marked, Composing };
  void OnCaretChanged(int entry);
  void SelectQuietly(const QModelIndex& index);
  bool Select(const QModelIndex& index);
  bool Matches(int entry, Test test) const;
  bool WalkDown(int from, Test test, bool expandOnlyUnread);
  bool WalkUp(int from, Test test);
  QModelIndex ItemOrNearest(int entry);
  QModelIndex DeepestLast();
  QModelIndex AboveExpanding(const QModelIndex& at);
  void DeleteCaretEntry();
  void DeleteAllEntries();
  QModelIndex CaretTarget(const QModelIndex& at) const;
  void MoveCaretOff(int entry);
  void OnEntryDeleted(int entry);
  int GoToOriginTarget(int* place) const;
  void GoToOrigin();
  void FollowShortcut(int entry);
  void PostEntry(UINT message, int entry);
  void PostNewBrowser();
  bool IsOwnList(const CItem* place) const;
  int DroppedPlace(const QMimeData* mime) const;

  CNifDoc& doc_;
  CSplitterFrame& frame_;
  SubjectModel model_;
  bool initialised_ = false;
  bool deleting_ = false;
  bool inPropertiesUpdate_ = false;
  bool expandRoot_ = true;
  int selecting_ = 0;
};
