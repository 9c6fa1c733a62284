/*
 * Presents the places of a document as a tree that is filled as it is opened, and carries out the
 * user's commands, renames and drags on them. PlaceModel mirrors the store: nodes are made when
 * their parent is fetched, and table_ leads from a place number to its node. Selecting a place
 * opens its list, hands it to the frame and releases the list shown before. Changes are made in
 * the document first and come back through OnHint, which turns them into model calls. A deletion
 * moves later places down by one, so a number held across it may go stale.
 */
#include "shell/gui/PlaceView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/ReserveArray.h"
#include "store/StoreEvents.h"

namespace {

constexpr UINT kIdsAskDelete = 1048;
constexpr UINT kIdsAskDeleteAll = 1063;
constexpr UINT kIdsNewFolder = 61810;
constexpr UINT kIdsNewLibrary = 61811;
constexpr int kTableStep = 256;
constexpr int kFixedFirst = 5;  // tree indices 5-7: the default insertion folders
constexpr int kFixedLast = 7;
// One byte of the title field is left for the terminating null.
constexpr int kLabelLimit = static_cast<int>(ITEM_TITLE_SIZE) - 1;

QString Formatted(UINT id, const std::string& argument) {
  std::string text = qv::LoadString(id);
  // The search runs on CP932 bytes. A percent sign is 0x25, below the range of second bytes that
  // starts at 0x40, so it cannot match half a character. A string without the mark is returned
  // unchanged.
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return gui::FromCp932(text);
}

// Kinds 10, 11 and 14 carry no state image. CycleReservation has its own test, which shuts out
// only 10 of these.
bool HasStateKind(int kind) { return kind >= 0 && kind <= 17 && kind != 10 && kind != 11 && kind != 14; }

bool IsAncestorOrSelf(const CNifDoc& doc, int ancestor, int place) {
  const int count = doc.GetPlaceCount();
  // A place counts as its own ancestor. The step limit ends the walk if the parent links should
  // form a loop, since a proper chain is no longer than the number of places.
  for (int steps = 0; place >= 0 && place < count && steps <= count; ++steps, place = doc.GetPlaceParent(place))
    if (place == ancestor) return true;
  return false;
}

bool IsAncestorIndex(const QModelIndex& ancestor, QModelIndex index) {
  for (; index.isValid(); index = index.parent())
    if (index == ancestor) return true;
  return false;
}

// The drag cursors: an arrow, with a link mark or crossed out.
QPixmap DragCursor(Qt::DropAction action) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(1, 1);
  arrow.lineTo(1, 17);
  arrow.lineTo(5, 13);
  arrow.lineTo(8, 20);
  arrow.lineTo(11, 19);
  arrow.lineTo(8, 12);
  arrow.lineTo(13, 12);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPath(arrow);
  // A move adds no mark: the plain arrow stands for it.
  if (action == Qt::LinkAction) {
    p.setBrush(Qt::white);
    p.drawRect(14, 18, 12, 12);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(17, 27, 23, 21);
    p.drawLine(19, 21, 23, 21);
    p.drawLine(23, 21, 23, 25);
  } else if (action == Qt::IgnoreAction) {
    p.setPen(QPen(Qt::red, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(21, 23), 7, 7);
    p.drawLine(QPointF(16, 28), QPointF(26, 18));
  }
  return pixmap;
}

}  // namespace

// ---------------------------------------------------------------------------
// The model

PlaceModel::PlaceModel(CNifDoc& doc, const ImageLists* images, QObject* parent)
    : QAbstractItemModel(parent), doc_(doc), images_(images), collator_(QLocale(QLocale::Japanese)) {
  // Titles that differ only in case get their order from the collator and do not fall through to
  // the place number.
  collator_.setCaseSensitivity(Qt::CaseSensitive);
  Reset();
}

PlaceModel::~PlaceModel() = default;

bool PlaceModel::InsideFavorites(const CNifDoc& doc, int place) {
  const int count = doc.GetPlaceCount();
  // The favorites place itself counts as inside. The step limit guards against a loop of parents,
  // as in IsAncestorOrSelf.
  for (int steps = 0; place >= 0 && place < count && steps <= count; ++steps, place = doc.GetPlaceParent(place))
    if (doc.GetPlaceKind(place) == KIND_FAVORITES) return true;
  return false;
}

int PlaceModel::Compare(const CNifDoc& doc, const PlaceOrder& order, const QCollator& collator, int a, int b) {
  // The difference of place numbers keeps the store's order. With mailFirst it also puts place 1
  // before its siblings: 1 against 7 gives -6, and 7 against 1 gives 6.
  if ((order.mailFirst && (a == 1 || b == 1)) || InsideFavorites(doc, a)) return a - b;
  int result = 0;
  const int na = doc.GetPlaceNumber(a);
  const int nb = doc.GetPlaceNumber(b);
  // A shortcut's number is its target's unique id: neither side may be one,
  // or the order would not be the same both ways round.
  if (order.numbersFirst && !(na <= 0 && nb <= 0) && doc.GetPlaceKind(a) != KIND_SHORTCUT &&
      doc.GetPlaceKind(b) != KIND_SHORTCUT) {
    // Reached when at least one side has a number above 0. 3 against 12 gives -1, and so does 0
    // against 4, so places without a number come before those with one. Equal numbers leave 0 and
    // are settled by place number, not by title.
    result = na < nb ? -1 : (na > nb ? 1 : 0);
  } else if (order.order == 1) {
    result = collator.compare(gui::FromCp932(doc.GetPlaceTitle(a)), gui::FromCp932(doc.GetPlaceTitle(b)));
  } else if (order.order == 2) {
    result = collator.compare(gui::FromCp932(doc.GetPlaceId(a)), gui::FromCp932(doc.GetPlaceId(b)));
  }
  // Ties fall back to the place number, so two different places do not compare as equal.
  return result != 0 ? result : a - b;
}

QString PlaceModel::ItemText(const CNifDoc& doc, int place, bool showNumber, bool showId) {
  QString text;
  const int number = doc.GetPlaceNumber(place);
  const int kind = doc.GetPlaceKind(place);
  // Number 3, title News and id ABC give "#3 News (ABC)" for a forum with both options on. Inside
  // the favorites the number is left out, since a shortcut's number is its target's unique id.
  if (showNumber && number > 0 && !InsideFavorites(doc, place)) text = QStringLiteral("#%1 ").arg(number);
  text += gui::FromCp932(doc.GetPlaceTitle(place));
  if (showId && (kind == KIND_HOME_PARTY || kind == KIND_PATIO || kind == KIND_FORUM)) {
    const std::string id = doc.GetPlaceId(place);
    if (!id.empty()) text += QStringLiteral(" (") + gui::FromCp932(id) + QStringLiteral(")");
  }
  return text;
}

int PlaceModel::StateImage(CNifDoc& doc, int place) {
  const int kind = doc.GetPlaceKind(place);
  if (!HasStateKind(kind)) return 0;
  // Conferences numbered above 20 show no state image, so a click there is an ordinary click on
  // the item.
  if (kind == KIND_CONFERENCE && doc.GetPlaceNumber(place) > 20) return 0;
  const CReserveArray* table = doc.GetReserveArrayForKind(kind);
  const CReserve* definition = table ? table->FindById(doc.GetPlaceReservation(place)) : nullptr;
  // Image 1 stands for a place whose reservation has no definition. Defined ones start at 2, so an
  // m_nImage of 3 gives 5; 0 is kept for no image.
  return definition ? definition->m_nImage + 2 : 1;
}

void PlaceModel::SetOptions(const PlaceOrder& order, bool showNumber, bool showId) {
  // Only stores the options. Nodes already fetched keep their order until Reset, which CPlaceView
  // runs through Rebuild.
  order_ = order;
  showNumber_ = showNumber;
  showId_ = showId;
}

void PlaceModel::Reset() {
  // The root row goes and comes again (rather than a model reset, in which
  // an attached view or checker that fetches would nest a change).
  if (root_ && HasItem(0)) {
    // While changing_ is above 0, canFetchMore answers no, so a view reacting to the signals
    // cannot start a second change inside this one.
    ++changing_;
    beginRemoveRows(QModelIndex(), 0, 0);
    // The table holds plain pointers into the nodes, so it is emptied before the root is
    // destroyed. With it empty, rowCount already answers 0 when endRemoveRows runs.
    table_.clear();
    root_.reset();
    endRemoveRows();
    --changing_;
  }
  table_.clear();
  auto root = std::make_unique<Node>();
  root->place = 0;
  // With no places the root node exists but is not recorded. HasItem(0) is then false and the
  // model shows no rows.
  if (doc_.GetPlaceCount() <= 0) {
    root_ = std::move(root);
    return;
  }
  ++changing_;
  beginInsertRows(QModelIndex(), 0, 0);
  root_ = std::move(root);
  Record(root_.get());
  endInsertRows();
  --changing_;
}

void PlaceModel::Record(Node* node) {
  const size_t at = static_cast<size_t>(node->place);
  if (at >= table_.size()) {
    // Only the capacity is rounded up to a multiple of 256: place 300 reserves 512 slots, while
    // the size becomes 301. Slots between hold null, meaning a place without an item yet.
    const size_t size = (at / kTableStep + 1) * kTableStep;
    table_.reserve(size);
    table_.resize(at + 1, nullptr);
  }
  table_[at] = node;
}

PlaceModel::Node* PlaceModel::NodeOf(const QModelIndex& index) const {
  // The index carries a plain node pointer, so an index is usable only as long as its node exists.
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// The row is read from the node, so insertions and removals must renumber the siblings that
// follow.
QModelIndex PlaceModel::IndexOf(Node* node) const { return node ? createIndex(node->row, 0, node) : QModelIndex(); }

bool PlaceModel::HasItem(int place) const {
  // A place can exist in the store and still have no item, because its parent has not been
  // fetched.
  return place >= 0 && static_cast<size_t>(place) < table_.size() && table_[place];
}

QModelIndex PlaceModel::IndexOfPlace(int place) const {
  return HasItem(place) ? IndexOf(table_[place]) : QModelIndex();
}

int PlaceModel::PlaceOf(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node ? node->place : -1;
}

void PlaceModel::SetExpanded(const QModelIndex& index, bool expanded) {
  Node* node = NodeOf(index);
  if (!node || node->expanded == expanded) return;
  node->expanded = expanded;
  // Only the icon depends on the expanded state: data() swaps image 0 for 1 while the node is
  // open.
  emit dataChanged(index, index, {Qt::DecorationRole});
}

QModelIndex PlaceModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // There is one top-level row, the root for place 0.
  if (!parent.isValid()) return row == 0 && HasItem(0) ? IndexOf(root_.get()) : QModelIndex();
  const Node* node = NodeOf(parent);
  if (!node || row >= static_cast<int>(node->children.size())) return {};
  return IndexOf(node->children[row].get());
}

QModelIndex PlaceModel::parent(const QModelIndex& child) const {
  const Node* node = NodeOf(child);
  return node ? IndexOf(node->parent) : QModelIndex();
}

int PlaceModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return HasItem(0) ? 1 : 0;
  const Node* node = NodeOf(parent);
  return node ? static_cast<int>(node->children.size()) : 0;
}

int PlaceModel::columnCount(const QModelIndex& parent) const {
  (void)parent;
  return 1;
}

bool PlaceModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return HasItem(0);
  const Node* node = NodeOf(parent);
  if (!node) return false;
  // Before the fetch the store is asked, so the expand mark can appear without nodes being made
  // for the children.
  return node->fetched ? !node->children.empty() : doc_.GetPlaceFirstChild(node->place) >= 0;
}

bool PlaceModel::canFetchMore(const QModelIndex& parent) const {
  // Never while the model's own change is being announced.
  if (changing_ > 0) return false;
  const Node* node = NodeOf(parent);
  return node && !node->fetched && doc_.GetPlaceFirstChild(node->place) >= 0;
}

std::vector<int> PlaceModel::SortedChildren(int place) const {
  std::vector<int> places;
  const int count = doc_.GetPlaceCount();
  // The size limit ends the walk if the sibling links should form a loop.
  for (int c = doc_.GetPlaceFirstChild(place); c >= 0 && static_cast<int>(places.size()) < count;
       c = doc_.GetPlaceNextSibling(c))
    places.push_back(c);
  std::stable_sort(places.begin(), places.end(),
                   [this](int a, int b) { return Compare(doc_, order_, collator_, a, b) < 0; });
  return places;
}

void PlaceModel::Adopt(Node* node, const std::vector<int>& places) {
  // The caller must have announced the rows and given the places in their final order, since rows
  // are numbered here as the places come.
  node->fetched = true;
  for (int place : places) {
    auto child = std::make_unique<Node>();
    child->place = place;
    child->parent = node;
    child->row = static_cast<int>(node->children.size());
    Record(child.get());
    node->children.push_back(std::move(child));
  }
}

void PlaceModel::fetchMore(const QModelIndex& parent) {
  Node* node = NodeOf(parent);
  if (!node || node->fetched) return;
  const std::vector<int> places = SortedChildren(node->place);
  // An empty range cannot be announced with beginInsertRows, so the node is just marked as fetched
  // and is not asked again.
  if (places.empty()) {
    node->fetched = true;
    return;
  }
  ++changing_;
  beginInsertRows(parent, 0, static_cast<int>(places.size()) - 1);
  // The nodes are added between the two announcements, as Qt requires of a model that inserts
  // rows.
  Adopt(node, places);
  endInsertRows();
  --changing_;
}

QVariant PlaceModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (!node) return {};
  const int place = node->place;
  if (place < 0 || place >= doc_.GetPlaceCount()) return {};
  switch (role) {
    case Qt::DisplayRole: return ItemText(doc_, place, showNumber_, showId_);
    // The editor gets the bare title, without the number and id that the display text may add.
    case Qt::EditRole: return gui::FromCp932(doc_.GetPlaceTitle(place));
    case Qt::ToolTipRole: return tips_ ? ItemText(doc_, place, showNumber_, showId_) : QString();
    case kStateImageRole: return StateImage(doc_, place);
    case Qt::DecorationRole: {
      if (!images_) return {};
      int kind = doc_.GetPlaceKind(place);
      const bool shortcut = kind == KIND_SHORTCUT;
      if (shortcut) {
        // A shortcut looks like its target, found through the unique id kept in its number. If the
        // target is gone it looks like a folder.
        const int target = doc_.FindPlaceByUniqueId(doc_.GetPlaceNumber(place));
        kind = target >= 0 ? doc_.GetPlaceKind(target) : KIND_FOLDER;
      }
      int image = PlaceKindImage(kind);
      if (image == 0 && node->expanded) image = 1;
      // The shortcut mark wins over the unread mark. Unread places deeper down show on their
      // ancestors too, which is why a new mark repaints the whole chain of parents.
      const int overlay = shortcut ? 2 : (doc_.HasUnreadPlaceBelow(place) ? 1 : 0);
      QIcon icon(images_->placeTree.Composed(image, overlay));
      // Images 17 and 18 have forms for the selected state two places further on, at 19 and 20.
      if (image == 17 || image == 18) icon.addPixmap(images_->placeTree.Composed(image + 2, overlay), QIcon::Selected);
      return icon;
    }
    default: return {};
  }
}

bool PlaceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const Node* node = NodeOf(index);
  if (!node || role != Qt::EditRole) return false;
  const QString title = value.toString();
  if (title.isEmpty()) return false;
  // The title is not stored here: the view's callback writes it to the document, and a hint brings
  // the change back. The result therefore says only that the title was passed on.
  if (onRenamed) onRenamed(node->place, title);
  return true;
}

Qt::ItemFlags PlaceModel::flags(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  // Empty space accepts drops as far as the flags go; CanDrop then refuses it, because its place
  // is -1.
  if (!node) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  // Qt opens an editor only for items with the editable flag, so this list decides which kinds can
  // be renamed in the tree.
  switch (doc_.GetPlaceKind(node->place)) {
    case KIND_HOME_PARTY:
    case KIND_PATIO:
    case KIND_MAIL_FOLDER:
    case KIND_SHORTCUT:
    case KIND_FORUM:
    case KIND_FOLDER: f |= Qt::ItemIsEditable; break;
    default: break;
  }
  return f;
}

int PlaceModel::SortedRow(const Node* parent, int place) const {
  int row = 0;
  for (const auto& child : parent->children) {
    // Stops at the first child that sorts after the place. With children numbered 2, 5 and 9 and
    // number order on, a new 7 gets row 2. It must use the same comparison as SortedChildren, or
    // the tree's order would depend on when an item was added.
    if (Compare(doc_, order_, collator_, place, child->place) < 0) break;
    ++row;
  }
  return row;
}

void PlaceModel::PlaceAdded(int place) {
  // The root is made by Reset alone. A place that has an item already is passed over, so the same
  // hint twice adds nothing. Other numbers are not moved here, unlike in PlaceDeleted.
  if (place <= 0 || place >= doc_.GetPlaceCount() || HasItem(place)) return;
  const int parentPlace = doc_.GetPlaceParent(place);
  if (!HasItem(parentPlace)) return;
  Node* parent = table_[parentPlace];
  // A parent that had no children has nothing left to fetch: its first child
  // gets its item at once.
  if (!parent->fetched && doc_.GetPlaceFirstChild(parentPlace) == place && doc_.GetPlaceNextSibling(place) < 0)
    parent->fetched = true;
  // Under a parent not yet fetched the place will come with the others in fetchMore. An item added
  // now would mark a row whose siblings are still absent.
  if (!parent->fetched) return;
  const int row = SortedRow(parent, place);
  ++changing_;
  beginInsertRows(IndexOf(parent), row, row);
  auto child = std::make_unique<Node>();
  child->place = place;
  child->parent = parent;
  Record(child.get());
  parent->children.insert(parent->children.begin() + row, std::move(child));
  // The inserted child and those behind it get their new rows before the announcement ends, since
  // IndexOf reads them.
  for (int r = row; r < static_cast<int>(parent->children.size()); ++r) parent->children[r]->row = r;
  endInsertRows();
  --changing_;
}

void PlaceModel::DropNode(Node* node) {
  for (auto& child : node->children) DropNode(child.get());
  // Takes the branch out of the table before its nodes are freed. The slots become null but stay,
  // because removing a slot would shift the numbers behind it.
  if (HasItem(node->place) && table_[node->place] == node) table_[node->place] = nullptr;
}

void PlaceModel::PlaceDeleted(int place) {
  // The document must still count the place when this runs. If the count had already dropped from
  // 10 to 9, deleting place 9 would return here and leave its item standing.
  if (place <= 0 || place >= doc_.GetPlaceCount()) return;
  if (HasItem(place)) {
    Node* node = table_[place];
    Node* parent = node->parent;
    const int row = node->row;
    ++changing_;
    beginRemoveRows(IndexOf(parent), row, row);
    // The table must let go of the branch first: the erase below destroys the node and everything
    // under it.
    DropNode(node);
    parent->children.erase(parent->children.begin() + row);
    for (int r = row; r < static_cast<int>(parent->children.size()); ++r) parent->children[r]->row = r;
    endRemoveRows();
    --changing_;
  }
  // The later places move down by one in the store: so do their items.
  if (static_cast<size_t>(place) < table_.size()) {
    // Done even for a place without an item, or the numbers behind it would be one too high.
    // Deleting place 4 brings the node of place 5 to slot 4 and sets its number to 4.
    table_.erase(table_.begin() + place);
    for (size_t i = static_cast<size_t>(place); i < table_.size(); ++i)
      if (table_[i]) table_[i]->place = static_cast<int>(i);
  }
}

void PlaceModel::PlaceChanged(int place) {
  const QModelIndex at = IndexOfPlace(place);
  // A place without an item needs no signal, since its data is read from the document when the
  // item is made.
  if (at.isValid()) emit dataChanged(at, at);
}

void PlaceModel::AllChanged() {
  for (Node* node : table_)
    if (node) PlaceChanged(node->place);
}

// ---------------------------------------------------------------------------
// The view

CPlaceView::CPlaceView(CNifDoc& doc, CSplitterFrame& frame, const ImageLists* images, QWidget* parent)
    : CMyTreeView(parent), doc_(doc), frame_(frame), model_(doc, images) {
  // Without image lists the delegate has no strip, but still leaves room for the state image.
  if (images) Delegate()->SetStateImages(&images->reservationState);
  Delegate()->SetLabelLimit(kLabelLimit);
  // Has to come before the connection to selectionModel(), because setModel gives the view a new
  // selection model.
  setModel(&model_);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // The target is marked by the delegate's dropTarget instead of Qt's own indicator.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setAutoScroll(true);
  setAutoScrollMargin(12);
  setMinimumSize(1, 1);
  model_.onRenamed = [this](int place, const QString& title) { RenamePlace(place, title); };
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { model_.SetExpanded(index, true); });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { model_.SetExpanded(index, false); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
    // SelectQuietly raises selecting_ to silence this handler. An invalid current index, as left
    // when the root row is removed, is passed over too.
    if (selecting_ == 0 && now.isValid()) OnPlaceSelected(model_.PlaceOf(now), InUserInput());
  });
  doc_.Views().AddView(this);
}

CPlaceView::~CPlaceView() {
  doc_.Views().RemoveView(this);
  // The frame is going: the list it showed from here goes with it.
  if (shownList_) doc_.ReleasePlaceList(shownList_);
  // The callback holds a pointer to this view.
  model_.onRenamed = nullptr;
}

void CPlaceView::showEvent(QShowEvent* event) {
  CMyTreeView::showEvent(event);
  // The tree is filled at its first showing; later ones find initialised_ set.
  if (!initialised_) OnInitialUpdate();
}

void CPlaceView::focusInEvent(QFocusEvent* event) {
  CMyTreeView::focusInEvent(event);
  UpdatePropertyWindow();
}

void CPlaceView::UpdatePropertyWindow() {
  CQuorvelApp* app = CQuorvelApp::Instance();
  CMainFrame* main = app ? app->MainFrame() : nullptr;
  CPropertyFrame* window = main ? main->PropertiesWindow() : nullptr;
  // Several frames may share the one property window, so only the active frame may fill it, and
  // below only when the place pane has the focus or is the active pane.
  if (!window || !window->Sheet() || main->Children().ActiveFrame() != &frame_) return;
  if (!hasFocus() && frame_.GetActivePaneCode() != kPlacePane) return;
  const int caret = GetCaretPlace();
  if (caret < 0) return;
  CItemRecord request;
  // The index is set before the call, which is given the record to fill in; a record left without
  // an item ends the update.
  request.m_nIndex = caret;
  doc_.GetHandleNameForPlace(&request);
  if (!request.m_pItem) return;
  request.m_pList = &doc_.GetPlaceTree();
  request.m_nMode = 1;
  window->Sheet()->ShowItemProperties(&request, nullptr);
}

void CPlaceView::OnInitialUpdate() {
  if (initialised_) return;
  initialised_ = true;
  const CBrowserState state = CSplitterFrame::ClassState(&doc_);
  order_ = {state.m_nPlaceOrder, state.m_bPlaceNumbersFirst != 0, state.m_bPlaceMailFirst != 0};
  showNumber_ = state.m_bPlaceShowNumber != 0;
  showId_ = state.m_bPlaceShowId != 0;
  // The saved order goes in before Reset and the first expand, so the children are sorted by it as
  // they are fetched.
  model_.SetOptions(order_, showNumber_, showId_);
  model_.SetToolTips(doc_.m_bEnablePlaceTip != FALSE);
  model_.Reset();
  expand(model_.IndexOfPlace(0));
  OnHint(HINT_REDRAW_ALL, HintObject{});
  const int last = state.m_nLastPlace < 0 ? 0 : state.m_nLastPlace;
  // The stored place may no longer exist; the root is then selected instead.
  if (!SelectPlace(last)) SelectPlace(0);
}

void CPlaceView::StoreOptions(CBrowserState& state) const {
  state.m_nPlaceOrder = order_.order;
  state.m_bPlaceNumbersFirst = order_.numbersFirst ? 1 : 0;
  state.m_bPlaceMailFirst = order_.mailFirst ? 1 : 0;
  state.m_bPlaceShowNumber = showNumber_ ? 1 : 0;
  state.m_bPlaceShowId = showId_ ? 1 : 0;
}

void CPlaceView::SetOptions(const PlaceOrder& order, bool showNumber, bool showId) {
  order_ = order;
  showNumber_ = showNumber;
  showId_ = showId;
  model_.SetOptions(order_, showNumber_, showId_);
  Rebuild();
}

void CPlaceView::Rebuild() {
  // Read before Reset, which destroys the current item. It is a number in the store and not a row,
  // so a new sort order does not change what it names.
  const int keep = GetCaretPlace();
  model_.SetToolTips(doc_.m_bEnablePlaceTip != FALSE);
  model_.Reset();
  expand(model_.IndexOfPlace(0));
  CBrowserState state = CSplitterFrame::ClassState(&doc_);
  state.m_nLastPlace = 0;
  CSplitterFrame::SetClassState(&doc_, state);
  // The root comes first, so that something is selected even if the former place cannot be found
  // again.
  SelectPlace(0);
  if (keep > 0) SelectPlace(keep);
}

int CPlaceView::GetCaretPlace() const { return model_.PlaceOf(currentIndex()); }

QString CPlaceView::GetCaretTitle() const {
  const int caret = GetCaretPlace();
  return caret >= 0 ? gui::FromCp932(doc_.GetPlaceTitle(caret)) : QString();
}

bool CPlaceView::SelectPlace(int treeIndex) {
  if (treeIndex < 0 || treeIndex >= doc_.GetPlaceCount()) return false;
  const int count = doc_.GetPlaceCount();
  // Each round finds the nearest ancestor that has an item and fetches its children, coming one
  // level closer. For the chain 0, 4, 9, 12 with items for 0 and 4 only, the first round makes 9
  // and the second makes 12.
  for (int steps = 0; !model_.HasItem(treeIndex); ++steps) {
    int ancestor = doc_.GetPlaceParent(treeIndex);
    while (ancestor >= 0 && !model_.HasItem(ancestor)) ancestor = doc_.GetPlaceParent(ancestor);
    if (ancestor < 0 || steps > count) return false;
    const QModelIndex at = model_.IndexOfPlace(ancestor);
    // If that ancestor has nothing to fetch, the missing child cannot appear, and going on would
    // repeat the same round.
    if (!model_.canFetchMore(at)) return false;
    ExpandItem(at);
  }
  const QModelIndex at = model_.IndexOfPlace(treeIndex);
  // Ancestors can have items and still be collapsed, which would keep the place out of sight.
  for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) expand(up);
  // Setting the same current index sends no signal, so the selection is handled directly.
  // Selecting the current place again therefore opens its list anew.
  if (currentIndex() == at) OnPlaceSelected(treeIndex, false);
  else setCurrentIndex(at);
  scrollTo(at);
  return true;
}

void CPlaceView::SelectQuietly(const QModelIndex& index) {
  // The caller calls OnPlaceSelected itself, so the list is opened once and at the moment it
  // chooses.
  ++selecting_;
  setCurrentIndex(index);
  --selecting_;
}

void CPlaceView::OnPlaceSelected(int place, bool byUser) {
  (void)byUser;
  if (place < 0 || place >= doc_.GetPlaceCount()) return;
  CItemArray* old = frame_.GetCurrentPlace();
  // The new list is opened and handed to the frame before the old one is released. The frame thus
  // does not show a released list, and choosing the same place again keeps its list in use
  // throughout.
  CItemArray* list = doc_.OpenPlaceListAt(place);
  frame_.SetCurrentPlace(doc_.GetPlaceId(place), doc_.GetPlaceKind(place), doc_.GetPlaceNumber(place), list, place);
  if (old) doc_.ReleasePlaceList(old);
  // Kept for the destructor, which releases the list shown last.
  shownList_ = list;
  CBrowserState state = CSplitterFrame::ClassState(&doc_);
  // OnInitialUpdate reads this to return to the same place.
  state.m_nLastPlace = place;
  CSplitterFrame::SetClassState(&doc_, state);
  UpdatePropertyWindow();
}

void CPlaceView::ReselectCaret() {
  const int caret = GetCaretPlace();
  if (caret < 0) return;
  // Goes to the root and back, so the frame gives up the list of the place and receives it newly
  // opened. The caret's number is taken first, since the current item changes here.
  SelectQuietly(model_.IndexOfPlace(0));
  OnPlaceSelected(0, false);
  SelectPlace(caret);
}

// ---------------------------------------------------------------------------
// Walking

bool CPlaceView::Matches(int place, int predicate) const {
  // These queries are not const in the document, though this method is.
  auto& doc = const_cast<CNifDoc&>(doc_);
  // Reservations are matched without asking whether the place's files exist; the other predicates
  // ask at the end. A number outside 1 to 5 matches on the files alone.
  if (predicate == 5) return doc.PlaceHasReservation(place) != FALSE;
  bool match = true;
  switch (predicate) {
    case 1: match = doc.PlaceHasUnread(place) != FALSE; break;
    case 2: match = doc.IsPlaceNew(place) != FALSE; break;
    case 3: match = doc.PlaceHasMarked(place) != FALSE; break;
    case 4: match = doc.PlaceHasOutgoing(place) != FALSE; break;
    default: break;
  }
  return match && doc.PlaceFilesExist(place) != FALSE;
}

bool CPlaceView::Walk(int predicate, bool forward) {
  QModelIndex current = currentIndex();
  if (!current.isValid()) current = model_.IndexOfPlace(0);
  if (!current.isValid()) return false;
  // Persistent indexes, because opening further folders inserts rows while these are held.
  std::vector<QPersistentModelIndex> opened;
  auto open = [&](const QModelIndex& at) {
    // Answers true only for a folder that it really opened, so folders the user had open are not
    // noted and stay open.
    if (isExpanded(at) || !model_.hasChildren(at)) return false;
    ExpandItem(at);
    if (!isExpanded(at)) return false;
    opened.emplace_back(at);
    return true;
  };
  // Folders the walk opened and has left are closed again.
  auto closeLeft = [&](const QModelIndex& now) {
    // Goes from the last opened to the first, so inner folders close before outer ones and an
    // erase does not disturb the entries still to come. A folder that holds the new position, or
    // is it, stays open.
    for (size_t i = opened.size(); i-- > 0;) {
      if (now.isValid() && IsAncestorIndex(opened[i], now)) continue;
      collapse(opened[i]);
      opened.erase(opened.begin() + static_cast<std::ptrdiff_t>(i));
    }
  };
  // Keeps the opening and closing of folders during the search off the screen.
  setUpdatesEnabled(false);
  for (;;) {
    QModelIndex next;
    if (forward) {
      // Opening the current folder first makes its first child the item below it, so the walk goes
      // down into closed folders. The starting place itself is not tested.
      open(current);
      next = indexBelow(current);
    } else {
      next = indexAbove(current);
      // Above a first child is its parent, already walked into: no descent there.
      const bool parent = next.isValid() && next == current.parent();
      while (!parent && next.isValid() && open(next)) next = model_.index(model_.rowCount(next) - 1, 0, next);
      // open() answers false for a folder already expanded, so that one is descended here to its
      // last child.
      while (!parent && next.isValid() && isExpanded(next) && model_.rowCount(next) > 0)
        next = model_.index(model_.rowCount(next) - 1, 0, next);
    }
    closeLeft(next);
    if (!next.isValid()) break;
    current = next;
    const int place = model_.PlaceOf(current);
    if (Matches(place, predicate)) {
      // Not noted in opened, so the found folder stays expanded, as do the folders on the way to
      // it.
      ExpandItem(current);
      setUpdatesEnabled(true);
      SelectQuietly(current);
      scrollTo(current);
      // Called directly because the quiet selection above keeps the handler silent.
      OnPlaceSelected(place, false);
      return true;
    }
  }
  closeLeft(QModelIndex());
  setUpdatesEnabled(true);
  return false;
}

bool CPlaceView::NextPlace(int predicate) { return Walk(predicate, true); }
bool CPlaceView::PrevPlace(int predicate) { return Walk(predicate, false); }

bool CPlaceView::GoToForumRoom(int n, bool library) {
  if (n < 1 || n > 20) return false;
  int forum = GetCaretPlace();
  const int count = doc_.GetPlaceCount();
  // Climbs from the caret to the forum around it, so the command works from anywhere inside a
  // forum. The step limit guards against a loop of parents.
  for (int steps = 0; forum >= 0 && doc_.GetPlaceKind(forum) != KIND_FORUM && steps <= count; ++steps)
    forum = doc_.GetPlaceParent(forum);
  if (forum < 0 || doc_.GetPlaceKind(forum) != KIND_FORUM) return false;
  CItemArray& tree = doc_.GetPlaceTree();
  const int folder = tree.FindChildOfKind(forum, library ? KIND_LIBRARY_FOLDER : KIND_CONFERENCE_FOLDER);
  if (folder < 0) return false;
  int target = tree.FindNumberInTree(folder, n);
  if (target < 0) {
    // A missing library is created on request; a missing conference is not.
    if (!library) return false;
    char title[ITEM_TITLE_SIZE];
    std::snprintf(title, sizeof title, qv::LoadString(kIdsNewLibrary).c_str(), n);
    target = tree.AddItem(folder, n, 0, doc_.GetPlaceId(folder).c_str(), title, KIND_LIBRARY, 0, GetLocalFileTimeNow(),
                          "", "", 0, 0);
    if (target < 0) return false;
    // The hint gives the new place its item. If the folder was fetched before, SelectPlace could
    // not find the place without it.
    doc_.UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{target});
  }
  return SelectPlace(target);
}

// ---------------------------------------------------------------------------
// Commands

bool CPlaceView::CycleReservation(int place) {
  if (place < 0 || place >= doc_.GetPlaceCount()) return false;
  const int kind = doc_.GetPlaceKind(place);
  if (kind < 0 || kind > 17 || kind == 10) return false;
  const CReserveArray* table = doc_.GetReserveArrayForKind(kind);
  if (!table) return false;
  // Moves on to the id that the table gives after the present one. The hint then repaints the
  // state image in the views of the document.
  doc_.SetPlaceReservation(place, table->GetIdAfter(doc_.GetPlaceReservation(place)));
  doc_.UpdateAllViews(HINT_PLACE_RENUMBERED, HintTreeIndex{place});
  return true;
}

void CPlaceView::OnStateImageClick(const QModelIndex& index) { CycleReservation(model_.PlaceOf(index)); }

void CPlaceView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  const int place = model_.PlaceOf(at);
  // A click on the state image is left to the base class, so it changes the reservation even on a
  // shortcut.
  if (event->button() == Qt::LeftButton && place >= 0 && doc_.GetPlaceKind(place) == KIND_SHORTCUT &&
      !HitStateImage(event->position().toPoint(), nullptr)) {
    const int target = doc_.FindPlaceByUniqueId(doc_.GetPlaceNumber(place));
    // The target of the shortcut no longer exists.
    if (target < 0) return qv::Ui().MessageBeep(0);
    if (doc_.m_bPostKeepsBrowser) SelectPlace(target);
    else doc_.ShowItem(target, 0, FALSE);
    event->accept();
    return;
  }
  CMyTreeView::mouseDoubleClickEvent(event);
}

void CPlaceView::DeleteCaretPlace() {
  // While a label is being edited, the delete command must not reach the place behind it.
  if (IsEditingLabel()) return;
  const int caret = GetCaretPlace();
  auto beep = [] { qv::Ui().MessageBeep(0); };
  // Places 5 to 7 are the default insertion folders and cannot be deleted.
  if (caret < 0 || (caret >= kFixedFirst && caret <= kFixedLast)) return beep();
  if (doc_.IsAutoPatrol()) {
    beep();
    doc_.AddEvent(IDS_NOT_DURING_PATROL);
    return;
  }
  const int kind = doc_.GetPlaceKind(caret);
  const bool hasChildren = doc_.GetPlaceFirstChild(caret) >= 0;
  bool allowed = false;
  switch (kind) {
    case KIND_HOME_PARTY:
    case KIND_PATIO:
    case KIND_CONFERENCE:
    case KIND_LIBRARY:
    case KIND_PATIO_CONFERENCE:
    case KIND_MAIL_FOLDER:
    case KIND_CLIP_FOLDER:
    case KIND_SHORTCUT:
    case KIND_FORUM: allowed = true; break;
    // A plain folder must be empty, while the kinds above may go together with what lies below
    // them, after a question with its own wording.
    case KIND_FOLDER: allowed = !hasChildren; break;
    default: break;
  }
  if (!allowed || caret == 0) return beep();
  const QString text = Formatted(hasChildren ? kIdsAskDeleteAll : kIdsAskDelete, doc_.GetPlaceTitle(caret));
  const std::optional<std::string> bytes = gui::ToCp932(text);
  if (qv::Ui().MessageBox(bytes.value_or(std::string()), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // Depth first: the places below go before the place. A place the store
  // refuses to delete (its list is busy elsewhere) stops the whole deletion.
  std::function<bool(int)> remove = [&](int place) {
    // The first child is asked for again in each round, because a deletion renumbers the places
    // and the former child is gone.
    for (int child; (child = doc_.GetPlaceFirstChild(place)) >= 0;)
      if (!remove(child)) return false;
    // A refusal shows only in the count: it has dropped after a deletion and is unchanged if the
    // store declined.
    const int before = doc_.GetPlaceCount();
    doc_.DeletePlace(place);
    return doc_.GetPlaceCount() < before;
  };
  remove(caret);
}

void CPlaceView::InsertFolder(bool mail) {
  const int caret = GetCaretPlace();
  const bool can = mail ? doc_.CanInsertMailFolderAt(caret) : doc_.CanInsertFolderAt(caret);
  if (!can) return qv::Ui().MessageBeep(0);
  const int place = mail ? doc_.InsertMailFolder(caret)
                         : doc_.InsertPlace(caret, "", qv::LoadString(kIdsNewFolder).c_str(), KIND_FOLDER, "");
  if (place < 0) return qv::Ui().MessageBeep(0);
  // The hint comes before the selection, since under a fetched parent the model gets the new item
  // only from it.
  doc_.UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{place});
  ExpandItem(model_.IndexOfPlace(caret));
  if (!SelectPlace(place)) return;
  // Opens the label editor at once, so the user can type over the default title.
  edit(currentIndex());
}

void CPlaceView::MarkAllRead(int place) {
  if (place < 0) return;
  // A place without a list is skipped, but the places below it are still visited. Each list opened
  // here is released again before going deeper.
  if (CItemArray* list = doc_.OpenPlaceListAt(place)) {
    list->MarkAllRead();
    doc_.ReleasePlaceList(list);
  }
  for (int child = doc_.GetPlaceFirstChild(place); child >= 0; child = doc_.GetPlaceNextSibling(child))
    MarkAllRead(child);
}

void CPlaceView::RenamePlace(int place, const QString& title) {
  // Reached from the model's setData through onRenamed. A title that gives no bytes leaves the old
  // one in place, and the item goes on showing the document's title.
  const std::optional<std::string> bytes = gui::ToCp932OrRefuse(title);
  if (!bytes || bytes->empty()) return;
  doc_.SetPlaceTitle(place, bytes->c_str());
  doc_.UpdateAllViews(HINT_PLACE_TITLE, HintTreeIndex{place});
  if (place == GetCaretPlace()) UpdatePropertyWindow();
  const int kind = doc_.GetPlaceKind(place);
  // For these three kinds the title lives in the tree alone. For the rest it is also written to
  // entry 0 of the place's own list, and a second hint tells of that entry.
  if (kind == KIND_FOLDER || kind == KIND_SHORTCUT || kind == KIND_FORUM) return;
  if (CItemArray* list = doc_.OpenPlaceListAt(place)) {
    list->SetTitle(0, bytes->c_str());
    doc_.UpdateAllViews(HINT_ENTRY_TITLE, CEntryHint{doc_.GetPlaceItem(place), 0, FALSE});
    doc_.ReleasePlaceList(list);
  }
}

bool CPlaceView::HasCommand(UINT id) const {
  switch (id) {
    case kCmdDelete:
    case kCmdForum:
    case kCmdHomeParty:
    case kCmdPatio:
    case kCmdFolder:
    case kCmdMailFolder:
    case kCmdAllRead:
    case kCmdReservation:
    case kCmdPrint:
    case kCmdNextPane:
    case kCmdNextPane2:
    case kCmdPrevPane:
    case kCmdPrevPane2: return true;
    default: return CMyTreeView::HasCommand(id);
  }
}

void CPlaceView::OnCommand(UINT id) {
  const int caret = GetCaretPlace();
  switch (id) {
    case kCmdDelete: DeleteCaretPlace(); break;
    case kCmdFolder: InsertFolder(false); break;
    case kCmdMailFolder: InsertFolder(true); break;
    case kCmdAllRead: MarkAllRead(caret); break;
    case kCmdReservation:
      // The beep tells the user that the caret's place has no reservation to change.
      if (!CycleReservation(caret)) qv::Ui().MessageBeep(0);
      break;
    case kCmdPrint:
      // Printing belongs to the message view; it is passed on only if that view takes commands and
      // knows this one.
      if (auto* target = dynamic_cast<gui::CommandTarget*>(frame_.GetMessageView()); target && target->HasCommand(id))
        target->OnCommand(id);
      break;
    case kCmdNextPane:
    case kCmdNextPane2: frame_.ActivatePane(kSubjectPane); break;
    case kCmdPrevPane:
    // Going backwards leads to the last pane, which is the enclosure pane when there is one and
    // the message pane otherwise.
    case kCmdPrevPane2: frame_.ActivatePane(frame_.GetEnclosureView() ? kEnclosurePane : kMessagePane); break;
    case kCmdForum:
    case kCmdHomeParty:
    case kCmdPatio: InsertByWizard(id); break;
    default: CMyTreeView::OnCommand(id); break;
  }
}

bool CPlaceView::OnUpdateCommand(gui::CmdUI& ui) {
  const int caret = GetCaretPlace();
  switch (ui.id) {
    case kCmdForum:
    case kCmdHomeParty:
    case kCmdPatio: ui.Enable(CanInsertByWizard(ui.id)); return true;
    case kCmdFolder: ui.Enable(doc_.CanInsertFolderAt(caret) != FALSE); return true;
    case kCmdMailFolder: ui.Enable(doc_.CanInsertMailFolderAt(caret) != FALSE); return true;
    case kCmdAllRead:
    case kCmdReservation: ui.Enable(caret >= 0); return true;
    default: return CMyTreeView::OnUpdateCommand(ui);
  }
}

// ---------------------------------------------------------------------------
// Hints

void CPlaceView::OnHint(uint32_t hint, const HintObject& object) {
  // A hint carries either a tree index or a record of a place. One that carries no index leaves
  // place at -1, which the model calls below pass over.
  const auto* tree = std::get_if<HintTreeIndex>(&object);
  const int place = tree ? tree->index : -1;
  const auto* record = std::get_if<HintPlace>(&object);
  const int caret = GetCaretPlace();
  // Compared by the store's item and not by number, so it holds whatever index the place has now.
  const bool recordIsCaret = record && caret >= 0 && record->place && doc_.GetPlaceItem(caret) == record->place;
  switch (hint) {
    case HINT_REDRAW_ALL:
      setFont(gui::UiFont());
      viewport()->update();
      break;
    case HINT_PLACE_STATE:
    case HINT_PLACE_CHANGED:
    case HINT_PLACE_RENUMBERED:
      model_.PlaceChanged(place);
      if (place == caret) UpdatePropertyWindow();
      break;
    case HINT_PLACE_TITLE:
    case HINT_PLACE_PRIORITY: model_.PlaceChanged(place); break;
    case HINT_PLACE_ADDED: model_.PlaceAdded(place); break;
    case HINT_PLACE_DELETED: {
      // The model is told even without an item, because the numbers behind the deleted place still
      // have to move down.
      if (!model_.HasItem(place)) {
        model_.PlaceDeleted(place);
        break;
      }
      const QModelIndex at = model_.IndexOfPlace(place);
      // The caret leaves the doomed branch while its indexes are still valid: to the next visible
      // item outside the branch, or else to the one above. Otherwise Qt would choose a new current
      // item in the middle of the removal.
      if (caret == place || IsAncestorIndex(at, currentIndex())) {
        QModelIndex next = indexBelow(at);
        while (next.isValid() && IsAncestorIndex(at, next)) next = indexBelow(next);
        setCurrentIndex(next.isValid() ? next : indexAbove(at));
      }
      model_.PlaceDeleted(place);
      break;
    }
    case HINT_PLACE_LIST_RESET:
    case HINT_PLACE_RENAMED:
      // The place's list is no longer the one shown, so it is opened anew if the caret is on that
      // place.
      if (recordIsCaret) ReselectCaret();
      break;
    case HINT_TREE_RELEASE: SelectPlace(0); break;
    case HINT_TREE_REBUILD: Rebuild(); break;
    case HINT_PLACE_REBUILD_BEGIN:
      if (recordIsCaret) {
        // The caret waits on the root during the rebuild, so the frame does not hold the list
        // being rebuilt.
        rememberedCaret_ = caret;
        SelectPlace(0);
      }
      break;
    case HINT_PLACE_NEW_MARK:
      // The unread mark of a folder depends on the places below it, so the ancestors are repaired
      // on screen as well as the place itself.
      for (int at = place, steps = 0; at >= 0 && at < doc_.GetPlaceCount() && steps <= doc_.GetPlaceCount();
           at = doc_.GetPlaceParent(at), ++steps)
        model_.PlaceChanged(at);
      break;
    case HINT_PRIORITIES_CHANGED:
      model_.AllChanged();
      UpdatePropertyWindow();
      break;
    case HINT_PLACE_COLLAPSE:
      if (model_.HasItem(place)) collapse(model_.IndexOfPlace(place));
      break;
    case HINT_PLACE_REBUILD_END:
      // Returns only if the caret is still on the root; a user who has moved elsewhere in the
      // meantime stays there.
      if (caret == 0 && rememberedCaret_ >= 0) SelectPlace(rememberedCaret_);
      rememberedCaret_ = -1;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Drag and drop

bool CPlaceView::CanDrop(int dragged, int target, bool* shortcut) const {
  if (shortcut) *shortcut = false;
  const int count = doc_.GetPlaceCount();
  if (dragged <= 0 || dragged >= count || target < 0 || target >= count) return false;
  // Places 1 to 4 take no drops: a target must be the root or have a number from 5 up.
  if (!(target == 0 || target >= kFixedFirst) || target == dragged) return false;
  // Moving a place into its own branch would cut that branch off from the tree.
  if (IsAncestorOrSelf(doc_, dragged, target)) return false;
  const int tk = doc_.GetPlaceKind(target);
  const int dk = doc_.GetPlaceKind(dragged);
  // The favorites, and folders inside them, take a shortcut to a place of whatever kind. This is
  // decided before the rules by kind below.
  if (tk == KIND_FAVORITES || (tk == KIND_FOLDER && PlaceModel::InsideFavorites(doc_, target))) {
    if (shortcut) *shortcut = true;
    return true;
  }
  switch (dk) {
    case KIND_MAIL_FOLDER: return doc_.CanInsertMailFolderAt(target) != FALSE;
    case KIND_FORUM:
    case KIND_HOME_PARTY:
    case KIND_PATIO:
    case KIND_BILLING:
    case KIND_SERVICE_NOTICES:
    // These kinds go into the root or into an ordinary folder, which is told from a mail folder's
    // parent by its refusing mail folders.
    case KIND_CLIP_SERVICE: return (tk == KIND_FOLDER && !doc_.CanInsertMailFolderAt(target)) || tk == KIND_ROOT;
    default: return false;
  }
}

int CPlaceView::DraggedPlace(const QMimeData* mime) const {
  if (!mime || !mime->hasFormat(kMimeType)) return -1;
  // The data is the document's serial and the place number with a space between: "7 12" is place
  // 12 of document 7.
  const QList<QByteArray> parts = mime->data(kMimeType).split(' ');
  if (parts.size() != 2) return -1;
  bool okSerial = false, okIndex = false;
  const uint serial = parts[0].toUInt(&okSerial);
  const int index = parts[1].toInt(&okIndex);
  // Another document's serial is refused, since the number would name a different place in this
  // tree.
  if (!okSerial || !okIndex || serial != doc_.GetDocumentSerial()) return -1;
  return index;
}

void CPlaceView::SetDropTarget(const QModelIndex& index) {
  // Moves within one row come in quick succession, so the viewport is repainted only when the
  // target changes.
  if (Delegate()->dropTarget == index) return;
  Delegate()->dropTarget = index;
  viewport()->update();
}

void CPlaceView::startDrag(Qt::DropActions actions) {
  (void)actions;
  if (doc_.IsAutoPatrol()) return;
  const QModelIndex at = currentIndex();
  const int place = model_.PlaceOf(at);
  // The root and empty space cannot be dragged.
  if (place <= 0) return;
  auto* mime = new QMimeData;
  mime->setData(kMimeType, QByteArray::number(doc_.GetDocumentSerial()) + ' ' + QByteArray::number(place));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QRect rect = visualRect(at);
  drag->setPixmap(viewport()->grab(rect));
  // The picture keeps its position under the pointer, at the spot where the row was gripped.
  drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
  drag->setDragCursor(DragCursor(Qt::LinkAction), Qt::LinkAction);
  drag->setDragCursor(DragCursor(Qt::MoveAction), Qt::MoveAction);
  drag->setDragCursor(DragCursor(Qt::IgnoreAction), Qt::IgnoreAction);
  // Returns when the drag is over, however it ended, so the highlight is cleared after it.
  drag->exec(Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
  SetDropTarget({});
}

void CPlaceView::dragEnterEvent(QDragEnterEvent* event) {
  // Mail dragged from a subject tree: the moves decide where it may go.
  if (event->mimeData() && event->mimeData()->hasFormat(CSubView::kMimeType)) return event->accept();
  if (DraggedPlace(event->mimeData()) < 0) return event->ignore();
  event->accept();
  // Sets the drop action and the highlight for the entry position, though the event may come back
  // ignored.
  dragMoveEvent(event);
  // Entered: the move decides; the enter itself is always taken, so that
  // moves over the view keep arriving.
  event->accept();
}

void CPlaceView::dragMoveEvent(QDragMoveEvent* event) {
  const int dragged = DraggedPlace(event->mimeData());
  const QModelIndex at = indexAt(event->position().toPoint());
  int source = -1, entry = -1;
  // Mail from a subject tree is looked at first, since its data is not a place and CanDrop does
  // not apply. Dropping it on the place it comes from is refused.
  if (CSubView::DecodeMailDrag(doc_, event->mimeData(), &source, &entry)) {
    const int target = model_.PlaceOf(at);
    if (target != source && CSubView::IsMailDropTarget(doc_, target)) {
      event->setDropAction(Qt::MoveAction);
      // The rectangle tells Qt that the answer holds for the whole row.
      event->accept(visualRect(at));
      SetDropTarget(at);
    } else {
      event->ignore(visualRect(at));
      SetDropTarget({});
    }
    // Started by hand because the base class's drag handler, which would do it, is not called.
    if (hasAutoScroll()) startAutoScroll();
    return;
  }
  bool shortcut = false;
  if (dragged >= 0 && CanDrop(dragged, model_.PlaceOf(at), &shortcut)) {
    // The action also picks the cursor, so the user sees the link mark where a shortcut would be
    // made.
    event->setDropAction(shortcut ? Qt::LinkAction : Qt::MoveAction);
    event->accept(visualRect(at));
    SetDropTarget(at);
  } else {
    event->ignore(visualRect(at));
    SetDropTarget({});
  }
  if (hasAutoScroll()) startAutoScroll();
}

void CPlaceView::dragLeaveEvent(QDragLeaveEvent* event) {
  SetDropTarget({});
  stopAutoScroll();
  event->accept();
}

void CPlaceView::dropEvent(QDropEvent* event) {
  SetDropTarget({});
  stopAutoScroll();
  const int dragged = DraggedPlace(event->mimeData());
  const int target = model_.PlaceOf(indexAt(event->position().toPoint()));
  if (event->mimeData() && event->mimeData()->hasFormat(CSubView::kMimeType)) {
    if (!CSubView::DropMail(doc_, event->mimeData(), target)) return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The source view chooses its place again, so that its list is shown without the moved mail.
    // For a drag from another program the source is null and the cast gives nothing.
    if (auto* source = dynamic_cast<CSubView*>(event->source())) source->ReselectPlace();
    return;
  }
  bool shortcut = false;
  if (dragged < 0 || !CanDrop(dragged, target, &shortcut)) return event->ignore();
  int result = -1;
  // A shortcut dragged within the favorites is itself moved; other places stay where they are and
  // get a new shortcut.
  if (shortcut && doc_.GetPlaceKind(dragged) != KIND_SHORTCUT) {
    result = doc_.InsertPlaceShortcut(target, dragged, doc_.GetPlaceTitle(dragged).c_str());
    if (result >= 0) doc_.UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{result});
  } else {
    // The move can change the place's number, so the place is found again by its unique id.
    const int uniqueId = doc_.GetPlaceUniqueId(dragged);
    doc_.MovePlace(target, dragged);
    result = doc_.FindPlaceByUniqueId(uniqueId);
  }
  event->setDropAction(shortcut ? Qt::LinkAction : Qt::MoveAction);
  event->accept();
  if (result < 0) return;
  SelectPlace(result);
  // If the drag began in another view of this document, that view follows to the new position too.
  if (auto* source = dynamic_cast<CPlaceView*>(event->source()); source && source != this) source->SelectPlace(result);
}
