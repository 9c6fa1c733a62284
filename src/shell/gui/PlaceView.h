// The browser's place pane: a lazy tree over the document's place tree (one
// node per place, children made and sorted the first time their parent
// expands), following the caret into the frame, with the place commands,
// label edits, reservation cycling, the next / previous place walks and drag
// and drop of places (moves and shortcuts).
#pragma once

#include <QAbstractItemModel>
#include <QCollator>

#include <functional>

#include <memory>
#include <vector>

#include "shell/gui/BrowserPanes.h"
#include "shell/gui/MyTreeView.h"
#include "store/DocumentView.h"

class CItem;
class CItemArray;
class CNifDoc;
class CSplitterFrame;
struct ImageLists;

// The sort options of the place tree.
struct PlaceOrder {
  int order = 1;  // 0 registration, 1 title, 2 id
  bool numbersFirst = true;
  bool mailFirst = true;
};

class PlaceModel final : public QAbstractItemModel {
 public:
  struct Node {
    int place = -1;
    int row = 0;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool fetched = false;
    bool expanded = false;
  };

  PlaceModel(CNifDoc& doc, const ImageLists* images, QObject* parent = nullptr);
  ~PlaceModel() override;

  // < 0, 0 or > 0: the order of two sibling places.
  static int Compare(const CNifDoc& doc, const PlaceOrder& order, const QCollator& collator, int a, int b);
  // The item text of a place.
  static QString ItemText(const CNifDoc& doc, int place, bool showNumber, bool showId);
  // 0 none, 1 no definition for the place's reservation, else its icon + 2.
  static int StateImage(CNifDoc& doc, int place);
  static bool InsideFavorites(const CNifDoc& doc, int place);

  void SetOptions(const PlaceOrder& order, bool showNumber, bool showId);
  void SetToolTips(bool on) { tips_ = on; }
  // Empties the model and makes the root again.
  void Reset();

  QModelIndex IndexOfPlace(int place) const;
  int PlaceOf(const QModelIndex& index) const;
  bool HasItem(int place) const;
  void SetExpanded(const QModelIndex& index, bool expanded);

  // Hints: a place added (its item made when the parent was expanded once),
  // deleted (later indices move down by one), changed.
  void PlaceAdded(int place);
  void PlaceDeleted(int place);
  void PlaceChanged(int place);
  void AllChanged();

  // Called with the new title when a label edit ends.
  std::function<void(int place, const QString& title)> onRenamed;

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

 private:
  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(Node* node) const;
  int SortedRow(const Node* parent, int place) const;
  std::vector<int> SortedChildren(int place) const;
  void Adopt(Node* node, const std::vector<int>& places);
  void Record(Node* node);
  void DropNode(Node* node);

  CNifDoc& doc_;
  const ImageLists* images_;
  PlaceOrder order_;
  bool showNumber_ = false;
  bool showId_ = false;
  bool tips_ = true;
  QCollator collator_;
  std::unique_ptr<Node> root_;
  std::vector<Node*> table_;
  int changing_ = 0;  // tree index -> node (null: no item yet)
};

class CPlaceView final : public CMyTreeView, public PlacePaneApi, public DocumentView {
 public:
  static constexpr UINT kCmdDelete = 32771;
  static constexpr UINT kCmdForum = 32835;
  static constexpr UINT kCmdHomeParty = 32838;
  static constexpr UINT kCmdPatio = 32840;
  static constexpr UINT kCmdFolder = 32841;
  static constexpr UINT kCmdMailFolder = 32956;
  static constexpr UINT kCmdAllRead = 32885;
  static constexpr UINT kCmdReservation = 32964;
  static constexpr UINT kCmdPrint = 57607;
  static constexpr UINT kCmdNextPane = 57680;
  static constexpr UINT kCmdNextPane2 = 32812;
  static constexpr UINT kCmdPrevPane = 57681;
  static constexpr UINT kCmdPrevPane2 = 32871;
  static constexpr const char* kMimeType = "application/x-quorvel-place";

  CPlaceView(CNifDoc& doc, CSplitterFrame& frame, const ImageLists* images, QWidget* parent = nullptr);
  ~CPlaceView() override;

  PlaceModel& Model() { return model_; }
  void OnInitialUpdate();
  void Rebuild();
  // The display options; new ones rebuild the tree.
  const PlaceOrder& Order() const { return order_; }
  bool ShowsNumber() const { return showNumber_; }
  bool ShowsId() const { return showId_; }
  void SetOptions(const PlaceOrder& order, bool showNumber, bool showId);
  bool NextPlace(int predicate);
  bool PrevPlace(int predicate);
  bool GoToForumRoom(int n, bool library);
  // Reservation cycling of a place; false when its kind has none.
  bool CycleReservation(int place);
  // Whether the dragged place may be dropped on target; *shortcut when the
  // drop makes a shortcut (or moves one) inside the favourites.
  bool CanDrop(int dragged, int target, bool* shortcut) const;
  // The caret place shown in the properties window, when that window exists
  // and this is the active view of the active frame.
  void UpdatePropertyWindow();

  // PlacePaneApi.
  int GetCaretPlace() const override;
  QString GetCaretTitle() const override;
  bool SelectPlace(int treeIndex) override;
  void StoreOptions(CBrowserState& state) const override;

  // DocumentView.
  void OnHint(uint32_t hint, const HintObject& object) override;

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

 protected:
  void OnStateImageClick(const QModelIndex& index) override;
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnPlaceSelected(int place, bool byUser);
  void SelectQuietly(const QModelIndex& index);
  void ReselectCaret();
  bool Matches(int place, int predicate) const;
  bool Walk(int predicate, bool forward);
  void DeleteCaretPlace();
  void InsertFolder(bool mail);
  // The forum, home-party and patio commands (PlaceViewInsert.cpp).
  void InsertByWizard(UINT id);
  bool CanInsertByWizard(UINT id) const;
  void MarkAllRead(int place);
  void SetDropTarget(const QModelIndex& index);
  int DraggedPlace(const QMimeData* mime) const;
  void RenamePlace(int place, const QString& title);

  CNifDoc& doc_;
  CSplitterFrame& frame_;
  PlaceModel model_;
  bool initialised_ = false;
  int selecting_ = 0;
  int rememberedCaret_ = -1;
  CItemArray* shownList_ = nullptr;  // the list last given to the frame
  bool showNumber_ = false;
  bool showId_ = false;
  PlaceOrder order_;
};
