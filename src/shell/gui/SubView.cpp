/*
 * Feeds a Qt tree view with the entries of one CItemArray, making nodes as rows are fetched or
 * announced. SetList creates the root for entry 0, fetchMore asks Children for the entries below a
 * node, and later store changes come in through EntryAdded, EntryDeleted, EntryMoved and
 * ChildrenChanged. table_ maps an entry number to its node and the node carries that number back,
 * so the two must change together. A conference place without the comment tree is shown flat, in
 * reading order instead of by sort key. changing_ is raised around row changes so that
 * canFetchMore refuses meanwhile.
 */
#include "shell/gui/SubView.h"

#include <QMimeData>

#include <algorithm>

#include "platform/FileTime.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemImages.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"

namespace {

constexpr int kTableStep = 256;

bool IsReservationKind(int kind) { return kind == KIND_POST_TO_SEND || kind == KIND_UPLOAD; }

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int PlaceKindOf(const CItemArray& list) { return list.m_pPlace ? list.m_pPlace->m_nKind : -1; }

// What the compare rule reads of one entry, taken once per entry.
struct SortKey {
  int index = -1;
  bool valid = false;
  int kind = 0;
  int number = 0;
  QString text;
  uint64_t time = 0;
};

// Besides kind and number, just the field that sortKey calls for is read and converted. An index
// outside the list gives a key with valid false, which compares by index alone.
SortKey KeyOf(const CItemArray& list, int sortKey, int index) {
  SortKey k;
  k.index = index;
  k.valid = index >= 0 && index < list.GetCount();
  if (!k.valid) return k;
  k.kind = list.GetKind(index);
  k.number = list.GetNumber(index);
  switch (sortKey) {
    case 2: k.text = gui::FromCp932(list.GetTitle(index)); break;
    case 3: k.text = gui::FromCp932(list.GetId(index)); break;
    case 4: k.text = gui::FromCp932(list.GetName(index)); break;
    case 5: k.time = qv::ToTicks(list.GetTime(index)); break;
    default: break;
  }
  return k;
}

// The chosen field decides first; a tie, or a pair the field cannot rank, falls back to the entry
// index. reverse flips the final result, fallback included: entries 3 and 5 with equal titles
// stand as 5, 3.
int CompareKeys(const SortKey& a, const SortKey& b, const SubjectOptions& options, const QCollator& collator,
                int placeKind) {
  const int base = Sign(static_cast<int64_t>(a.index) - b.index);
  int result = 0;
  if (a.valid && b.valid) {
    switch (options.sortKey) {
      case 1:
        // Numbers 12 and 7 are ranked by number; where either is missing, both are equal or a kind
        // is excluded, result stays 0 and the index decides.
        if (!IsReservationKind(a.kind) && !IsReservationKind(b.kind) && placeKind != KIND_SERVICE_NOTICES &&
            a.kind != KIND_SEND_STATUS && a.number > 0 && b.number > 0 && a.number != b.number)
          result = Sign(static_cast<int64_t>(a.number) - b.number);
        break;
      case 2:
      case 3:
      case 4:
        if (!(a.text.isEmpty() && b.text.isEmpty())) result = Sign(collator.compare(a.text, b.text));
        break;
      case 5: result = a.time < b.time ? -1 : (a.time > b.time ? 1 : 0); break;
      default: break;
    }
  }
  if (result == 0) result = base;
  return options.reverse ? -result : result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The model

SubjectModel::SubjectModel(const ImageLists* images, QObject* parent)
    : QAbstractItemModel(parent), images_(images), collator_(QLocale(QLocale::Japanese)) {
  collator_.setCaseSensitivity(Qt::CaseSensitive);
}

SubjectModel::~SubjectModel() = default;

int SubjectModel::Compare(const CItemArray& list, const SubjectOptions& options, const QCollator& collator, int a,
                          int b) {
  return CompareKeys(KeyOf(list, options.sortKey, a), KeyOf(list, options.sortKey, b), options, collator,
                     PlaceKindOf(list));
}

// Joins the parts in a fixed order: "#12 ", date, title, " /name", size, reference count. The
// title depends on no option and is present even when the others are off.
QString SubjectModel::ItemText(const CItemArray& list, const SubjectOptions& options, int index) {
  QString text;
  const int kind = list.GetKind(index);
  // Outgoing items and templates show their title alone.
  const bool outgoing = IsOutgoingKind(kind) != FALSE || kind == KIND_TEMPLATE;
  const int placeKind = PlaceKindOf(list);
  if (!outgoing) {
    const int number = list.GetNumber(index);
    if (options.showNumber && number > 0 && kind != KIND_SENT_MAIL && kind != KIND_FORWARDED_MAIL &&
        kind != KIND_SENT_BINARY_MAIL && kind != KIND_MESSAGE_SHORTCUT && placeKind != KIND_SERVICE_NOTICES &&
        placeKind != KIND_FORUM_NOTICES)
      text = QStringLiteral("#%1 ").arg(number);
    if (options.showDate) {
      const std::string date = FormatFileTime(list.GetTime(index), 2);
      if (!date.empty()) text += gui::FromCp932(date) + QLatin1Char(' ');
    }
  }
  text += gui::FromCp932(list.GetTitle(index));
  if (!outgoing && options.showHandle) {
    const std::string name = list.GetName(index);
    if (!name.empty()) text += QStringLiteral(" /") + gui::FromCp932(name);
  }
  // The range test relies on the library kinds having consecutive values from KIND_LIB_BINARY to
  // KIND_LIB_JPEG.
  const bool libraryFile = kind >= KIND_LIB_BINARY && kind <= KIND_LIB_JPEG;
  const int size = list.GetSize(index);
  // The division drops the remainder, so 3000 bytes show as 2KB and 500 as 0KB; a size of 0 or
  // less shows nothing.
  if (options.showSize && size > 0 &&
      (libraryFile || kind == KIND_SENT_BINARY_MAIL ||
       (kind == KIND_RECEIVED_MAIL && (list.GetFlags(index) & CONTENT_BINARY))))
    text += QStringLiteral(" (%1KB)").arg(size / 1024);
  if (options.showRefCount && libraryFile) text += QString::fromUtf8(" (参照数: %1)").arg(list.GetExtra(index));
  return text;
}

// A mark hides the other states. Otherwise 4 means new with unread entries below, 2 new, 1 unread
// below and 0 no overlay.
int SubjectModel::Overlay(CItemArray& list, int index) {
  if (list.IsMarked(index)) return 3;
  const bool below = list.HasUnread(index) != FALSE;
  if (list.IsNew(index)) return below ? 4 : 2;
  return below ? 1 : 0;
}

// The item is copied under the lock, so the decisions below work on one consistent state without
// holding the lock during GetSubItemImage.
int SubjectModel::StateImage(const CItemArray& list, int index, bool alwaysDelete) {
  CItem copy;
  {
    qv::CriticalSectionLock lock(list.m_csItems);
    const CItem* item = list.GetAt(index);
    if (!item) return 0;
    copy = *item;
  }
  switch (copy.m_nKind) {
    case KIND_ABSENCE_NOTICE:
    case KIND_TEMPLATE:
    case KIND_SENT_MAIL:
    case KIND_SUBFOLDER:
    case KIND_MESSAGE_SHORTCUT: return 0;
    default: break;
  }
  if (copy.m_nKind == KIND_MESSAGE && list.m_pPlace && list.m_pPlace->m_nNumber > 20) return 0;
  // A reserve value of 0 or more is itself the image number and overrides the computed one.
  if (copy.m_nReserve >= 0) return copy.m_nReserve;
  return GetSubItemImage(copy, alwaysDelete ? TRUE : FALSE, list.m_pPlace) != 2 ? 1 : 0;
}

// Rows already built keep their order and shape, and no signal goes out; SetList must follow for
// the new options to reshape them.
void SubjectModel::SetOptions(const SubjectOptions& options) { options_ = options; }

bool SubjectModel::IsFlat() const { return list_ && !options_.commentTree && list_->IsConferencePlace(); }

// A null or empty list leaves no root, so the model has no rows. Otherwise just the node for entry
// 0 is made and the rest waits for fetchMore. table_ is cleared along with the nodes it points to.
void SubjectModel::SetList(CItemArray* list) {
  ++changing_;
  beginResetModel();
  table_.clear();
  root_.reset();
  list_ = list;
  if (list_ && list_->GetCount() > 0) {
    root_ = std::make_unique<Node>();
    root_->entry = 0;
    Record(root_.get());
  }
  endResetModel();
  --changing_;
}

void SubjectModel::Record(Node* node) {
  const size_t at = static_cast<size_t>(node->entry);
  if (at >= table_.size()) {
    // Capacity grows in steps of 256: entry 300 reserves 512 slots and sets the size to 301. Slots
    // skipped on the way stay null, meaning no node yet.
    table_.reserve((at / kTableStep + 1) * kTableStep);
    table_.resize(at + 1, nullptr);
  }
  table_[at] = node;
}

SubjectModel::Node* SubjectModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// The node pointer travels in the index and comes back through NodeOf, so an index must not be
// used after its node is deleted. Null gives the invalid index, which stands for the parent of the
// root.
QModelIndex SubjectModel::IndexOf(Node* node) const { return node ? createIndex(RowOf(node), 0, node) : QModelIndex(); }

// A node's row is renumbered lazily: after n rows came or went among its
// siblings it is at most n away from where it was recorded.
int SubjectModel::RowOf(const Node* node) const {
  const Node* parent = node->parent;
  if (!parent) return 0;
  const auto& rows = parent->children;
  const int size = static_cast<int>(rows.size());
  const int recorded = node->row;
  if (recorded >= 0 && recorded < size && rows[recorded] == node) return recorded;
  // With row 10 recorded and 3 shifts, rows 7 to 13 are searched.
  const int from = std::max(0, recorded - parent->shifts);
  const int to = std::min(size - 1, recorded + parent->shifts);
  for (int r = from; r <= to; ++r)
    if (rows[r] == node) return node->row = r;
  Renumber(const_cast<Node*>(parent));
  return node->row;
}

void SubjectModel::Renumber(Node* parent) const {
  for (size_t r = 0; r < parent->children.size(); ++r) parent->children[r]->row = static_cast<int>(r);
  parent->shifts = 0;
}

// Counts a row inserted or removed among the children. Past kLazyRows they are all renumbered,
// which keeps the window searched in RowOf small.
void SubjectModel::Shifted(Node* parent) const {
  if (++parent->shifts > kLazyRows) Renumber(parent);
}

// The node must have a parent, so the root cannot be removed here. The row is looked up and
// announced before the children change; DropNode clears the table slots of the whole branch before
// the delete, or they would point to freed nodes.
void SubjectModel::RemoveNode(Node* node) {
  Node* parent = node->parent;
  const int row = RowOf(node);
  ++changing_;
  beginRemoveRows(IndexOf(parent), row, row);
  DropNode(node);
  parent->children.erase(parent->children.begin() + row);
  delete node;
  Shifted(parent);
  endRemoveRows();
  --changing_;
}

bool SubjectModel::InList(int entry) const { return list_ && entry >= 0 && entry < list_->GetCount(); }

bool SubjectModel::HasItem(int entry) const {
  return entry >= 0 && static_cast<size_t>(entry) < table_.size() && table_[entry];
}

bool SubjectModel::WasFetched(int entry) const { return HasItem(entry) && table_[entry]->fetched; }

QModelIndex SubjectModel::IndexOfEntry(int entry) const {
  return HasItem(entry) ? IndexOf(table_[entry]) : QModelIndex();
}

int SubjectModel::EntryOf(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node ? node->entry : -1;
}

void SubjectModel::SetExpanded(const QModelIndex& index, bool expanded) {
  Node* node = NodeOf(index);
  if (!node || node->expanded == expanded) return;
  node->expanded = expanded;
  emit dataChanged(index, index, {Qt::DecorationRole});
}

// Gives the parent under which the entry is shown, or -1 for the root or an entry outside the
// list. In the flat view entries go under 0, except a post reservation that answers another entry,
// which stays under that one.
int SubjectModel::ViewParent(int entry) const {
  if (!InList(entry) || entry == 0) return -1;
  const int parent = list_->GetParent(entry);
  if (!IsFlat()) return parent;
  return list_->GetKind(entry) == KIND_POST_TO_SEND && parent > 0 ? parent : 0;
}

bool SubjectModel::HasViewChildren(int entry) const {
  if (!InList(entry)) return false;
  if (IsFlat()) {
    if (entry == 0) return list_->GetCount() > 1;
    const int count = list_->GetCount();
    int steps = 0;
    // The step count ends the walk if the sibling links form a loop.
    for (int c = list_->GetFirstChild(entry); c >= 0 && steps <= count; c = list_->GetNextSibling(c), ++steps)
      if (list_->GetKind(c) == KIND_POST_TO_SEND) return true;
    return false;
  }
  // The root counts as a parent even without linked children, because Children puts unreachable
  // entries under it.
  return list_->GetFirstChild(entry) >= 0 || (entry == 0 && list_->GetCount() > 1);
}

std::vector<int> SubjectModel::ThreadOrder() const {
  // Every entry in reading order: each one followed by the comments below it.
  // Post reservations stand under the entry they answer (their own parent),
  // except those of the room itself. Entries no walk from the root reaches (a
  // link out of range or in a loop) follow at the end, so each shows once.
  std::vector<int> order;
  const int count = list_->GetCount();
  std::vector<char> seen(static_cast<size_t>(count), 0);
  seen[0] = 1;
  std::vector<int> stack;
  auto push = [&](int first) {
    // The siblings go on in reverse, so the first is visited first.
    std::vector<int> level;
    for (int c = first; c > 0 && c < count && !seen[c]; c = list_->GetNextSibling(c)) {
      // Marked when collected, so a looped link or a second path to the entry cannot add it again.
      seen[c] = 1;
      level.push_back(c);
    }
    // With 1 and 4 under the root and 2 under 1, the stack holds 4, 1; 1 is taken, 2 is pushed and
    // taken, then 4, so the order is 1, 2, 4.
    stack.insert(stack.end(), level.rbegin(), level.rend());
  };
  push(list_->GetFirstChild(0));
  while (!stack.empty()) {
    const int e = stack.back();
    stack.pop_back();
    // A reservation left out here is still walked through, so entries below it are not lost.
    if (list_->GetKind(e) != KIND_POST_TO_SEND || list_->GetParent(e) == 0) order.push_back(e);
    push(list_->GetFirstChild(e));
  }
  for (int e = 1; e < count; ++e)
    if (!seen[e]) order.push_back(e);
  return order;
}

// Entries that already have a node are left out of the tree result, which lets ChildrenChanged
// insert just the missing ones. In the flat view the root gets ThreadOrder unsorted, and other
// entries get their reservations.
std::vector<int> SubjectModel::Children(int entry) const {
  std::vector<int> entries;
  if (!InList(entry)) return entries;
  if (IsFlat() && entry == 0) return ThreadOrder();
  const int count = list_->GetCount();
  const bool flat = IsFlat();
  std::vector<char> seen(static_cast<size_t>(count), 0);
  std::vector<int> all;
  for (int c = list_->GetFirstChild(entry); c > 0 && c < count && !seen[c]; c = list_->GetNextSibling(c)) {
    seen[c] = 1;
    all.push_back(c);
    if (HasItem(c) || (flat && list_->GetKind(c) != KIND_POST_TO_SEND)) continue;
    entries.push_back(c);
  }
  if (entry == 0) {
    // As in the flat order: what the root's walk cannot reach stands under it.
    std::vector<char> reached(static_cast<size_t>(count), 0);
    reached[0] = 1;
    std::vector<int> stack(all.begin(), all.end());
    for (int e : all) reached[e] = 1;
    while (!stack.empty()) {
      const int e = stack.back();
      stack.pop_back();
      for (int c = list_->GetFirstChild(e); c > 0 && c < count && !reached[c]; c = list_->GetNextSibling(c)) {
        reached[c] = 1;
        stack.push_back(c);
      }
    }
    for (int e = 1; e < count; ++e)
      if (!reached[e] && !HasItem(e)) entries.push_back(e);
  }
  Sort(entries);
  return entries;
}

void SubjectModel::Sort(std::vector<int>& entries) const {
  std::vector<SortKey> keys;
  keys.reserve(entries.size());
  {
    // The lock covers the reading of the keys; the sort then works on the copies.
    qv::CriticalSectionLock lock(list_->m_csItems);
    for (int e : entries) keys.push_back(KeyOf(*list_, options_.sortKey, e));
  }
  const int placeKind = PlaceKindOf(*list_);
  std::sort(keys.begin(), keys.end(),
            [&](const SortKey& a, const SortKey& b) { return CompareKeys(a, b, options_, collator_, placeKind) < 0; });
  for (size_t i = 0; i < keys.size(); ++i) entries[i] = keys[i].index;
}

// A binary search, so the parent's children must already stand in the order of the current
// options. For titles B, D, F a new E gives row 2.
int SubjectModel::SortedRow(const Node* parent, int entry) const {
  const SortKey key = KeyOf(*list_, options_.sortKey, entry);
  const int placeKind = PlaceKindOf(*list_);
  const auto at =
      std::lower_bound(parent->children.begin(), parent->children.end(), key, [&](const Node* child, const SortKey& k) {
        return CompareKeys(KeyOf(*list_, options_.sortKey, child->entry), k, options_, collator_, placeKind) < 0;
      });
  return static_cast<int>(at - parent->children.begin());
}

int SubjectModel::ThreadRow(int entry) const {
  // The entry is new: the last child of its parent, without children. In the
  // flat order it follows the last of what stands below its previous sibling,
  // or its parent when it is the first.
  const int count = list_->GetCount();
  // Only entries with an item count: those appended later are placed
  // when their own notice comes.
  auto listed = [&](int e) {
    return HasItem(e) && (list_->GetKind(e) != KIND_POST_TO_SEND || list_->GetParent(e) == 0);
  };
  auto lastListedChild = [&](int e) {
    int c = list_->GetLastChild(e);
    for (int steps = 0; c > 0 && steps <= count && !listed(c); ++steps) c = list_->GetPrevSibling(c);
    return c > 0 ? c : -1;
  };
  int before = list_->GetPrevSibling(entry);
  for (int steps = 0; before > 0 && steps <= count && !listed(before); ++steps) before = list_->GetPrevSibling(before);
  if (before > 0) {
    // Descends through the last listed children: if sibling 3 ends in 5 and 5 ends in 8, the new
    // entry goes after 8.
    for (int steps = 0, c; steps <= count && (c = lastListedChild(before)) > 0; ++steps) before = c;
  } else {
    before = list_->GetParent(entry);
  }
  if (before <= 0) return 0;
  const Node* node = HasItem(before) ? table_[before] : nullptr;
  if (!node || node->parent != root_.get()) return static_cast<int>(root_->children.size());
  return RowOf(node) + 1;
}

void SubjectModel::InsertNode(Node* parent, int row, int entry) {
  ++changing_;
  beginInsertRows(IndexOf(parent), row, row);
  auto* child = new Node;
  child->entry = entry;
  child->parent = parent;
  Record(child);
  parent->children.insert(parent->children.begin() + row, child);
  // The siblings after it keep their old numbers; the count raised by Shifted lets RowOf find
  // them.
  parent->children[row]->row = row;
  Shifted(parent);
  endInsertRows();
  --changing_;
}

QModelIndex SubjectModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row == 0 && root_ ? IndexOf(root_.get()) : QModelIndex();
  const Node* node = NodeOf(parent);
  if (!node || row >= static_cast<int>(node->children.size())) return {};
  return IndexOf(node->children[row]);
}

QModelIndex SubjectModel::parent(const QModelIndex& child) const {
  const Node* node = NodeOf(child);
  return node ? IndexOf(node->parent) : QModelIndex();
}

int SubjectModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return root_ ? 1 : 0;
  const Node* node = NodeOf(parent);
  return node ? static_cast<int>(node->children.size()) : 0;
}

int SubjectModel::columnCount(const QModelIndex& parent) const {
  (void)parent;
  return 1;
}

// Before the fetch the store answers, so a row can show its expander without its child nodes being
// made.
bool SubjectModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return root_ != nullptr;
  const Node* node = NodeOf(parent);
  if (!node) return false;
  return node->fetched ? !node->children.empty() : HasViewChildren(node->entry);
}

bool SubjectModel::canFetchMore(const QModelIndex& parent) const {
  // A view may ask during a row change; a fetch then would nest one insertion inside another.
  if (changing_ > 0) return false;
  const Node* node = NodeOf(parent);
  return node && !node->fetched && HasViewChildren(node->entry);
}

void SubjectModel::fetchMore(const QModelIndex& parent) {
  Node* node = NodeOf(parent);
  if (!node || node->fetched || !list_) return;
  const std::vector<int> entries = Children(node->entry);
  // Set before the rows are announced, and for an empty result too, so the same node is not
  // fetched twice.
  node->fetched = true;
  if (entries.empty()) return;
  ++changing_;
  // Qt takes the last row as inclusive: 5 entries are rows 0 to 4.
  beginInsertRows(parent, 0, static_cast<int>(entries.size()) - 1);
  node->children.reserve(entries.size());
  for (int e : entries) {
    auto* child = new Node;
    child->entry = e;
    child->parent = node;
    child->row = static_cast<int>(node->children.size());
    Record(child);
    node->children.push_back(child);
  }
  endInsertRows();
  --changing_;
}

QIcon SubjectModel::Icon(int image, int overlay) const {
  // Overlay gives 0 to 4, so 8 values per image keep the keys apart: image 3 with overlay 4 is 28.
  const int key = image * 8 + overlay;
  auto it = icons_.find(key);
  if (it == icons_.end()) it = icons_.emplace(key, QIcon(images_->subjectTree.Composed(image, overlay))).first;
  return it->second;
}

QVariant SubjectModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (!node || !InList(node->entry)) return {};
  const int entry = node->entry;
  switch (role) {
    case Qt::DisplayRole: return ItemText(*list_, options_, entry);
    case Qt::EditRole: return gui::FromCp932(list_->GetTitle(entry));
    case Qt::ToolTipRole: return tips_ ? ItemText(*list_, options_, entry) : QString();
    case kStateImageRole: return StateImage(*list_, entry, options_.alwaysDelete);
    case Qt::DecorationRole: {
      if (!images_) return {};
      const int image = list_->GetIconIndex(entry, node->expanded ? TRUE : FALSE, options_.commentTree ? TRUE : FALSE);
      if (image < 0) return {};
      return Icon(image, Overlay(*list_, entry));
    }
    default: return {};
  }
}

// The title is not stored here and no change is signalled; it is handed to onRenamed with the
// entry number. An empty title is refused.
bool SubjectModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const Node* node = NodeOf(index);
  if (!node || role != Qt::EditRole) return false;
  const QString title = value.toString();
  if (title.isEmpty()) return false;
  if (onRenamed) onRenamed(node->entry, title);
  return true;
}

Qt::ItemFlags SubjectModel::flags(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  if (!node) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (!InList(node->entry)) return f;
  switch (list_->GetKind(node->entry)) {
    case KIND_SHORTCUT:
    case KIND_UPLOAD:
    case KIND_BINARY_MAIL_TO_SEND:
    case KIND_MAIL_TO_FORWARD:
    case KIND_TEMPLATE:
    case KIND_POST_TO_SEND:
    case KIND_MAIL_TO_SEND: f |= Qt::ItemIsEditable; break;
    default: break;
  }
  return f;
}

QStringList SubjectModel::mimeTypes() const { return {QString::fromLatin1(CSubView::kMimeType)}; }

void SubjectModel::EntryAdded(int entry) {
  if (!InList(entry) || entry == 0 || HasItem(entry) || !root_) return;
  const int parentEntry = ViewParent(entry);
  if (!HasItem(parentEntry)) return;
  Node* parent = table_[parentEntry];
  if (!parent->fetched) {
    // A parent that had nothing below it has nothing left to fetch: the new
    // entry gets its item at once, and the parent its expander.
    const std::vector<int> would = Children(parentEntry);
    // Anything else below the parent is left for fetchMore, which reads the new entry from the
    // list as well.
    if (would.size() != 1 || would[0] != entry) return;
    parent->fetched = true;
  }
  const bool threadRow = IsFlat() && parentEntry == 0;
  InsertNode(parent, threadRow ? ThreadRow(entry) : SortedRow(parent, entry), entry);
}

void SubjectModel::DropNode(Node* node) {
  for (Node* child : node->children) DropNode(child);
  if (HasItem(node->entry) && table_[node->entry] == node) table_[node->entry] = nullptr;
}

void SubjectModel::EntryDeleted(int entry) {
  if (entry < 0) return;
  if (HasItem(entry)) {
    Node* node = table_[entry];
    if (node == root_.get()) {
      SetList(list_);
      return;
    }
    RemoveNode(node);
  }
  // The later entries move down by one in the store: so do their items.
  if (static_cast<size_t>(entry) < table_.size()) {
    table_.erase(table_.begin() + entry);
    // After entry 5 goes, the node for 6 becomes 5 and the one for 7 becomes 6. These nodes keep
    // their order in the tree, so no row signal is needed.
    for (size_t i = static_cast<size_t>(entry); i < table_.size(); ++i)
      if (table_[i]) table_[i]->entry = static_cast<int>(i);
  }
}

// The node is taken out with its branch and a new, unfetched one is put in; its children are
// fetched again on demand. Under a parent not yet fetched none is made, as the later fetch will
// bring it.
void SubjectModel::EntryMoved(int entry) {
  if (!InList(entry) || entry == 0) return;
  if (HasItem(entry)) {
    Node* node = table_[entry];
    RemoveNode(node);
  }
  const int parentEntry = ViewParent(entry);
  if (!WasFetched(parentEntry)) return;
  Node* parent = table_[parentEntry];
  InsertNode(parent, IsFlat() && parentEntry == 0 ? ThreadRow(entry) : SortedRow(parent, entry), entry);
}

// Entries that have no node yet are added one at a time at their sorted rows. The flat root is
// left out because ThreadOrder also returns entries that already have nodes.
void SubjectModel::ChildrenChanged(int entry) {
  EntryChanged(entry);
  if (!WasFetched(entry) || (IsFlat() && entry == 0)) return;
  for (int c : Children(entry)) {
    Node* parent = table_[entry];
    InsertNode(parent, SortedRow(parent, c), c);
  }
}

// Without a role list Qt takes every role as changed. An entry without a node is passed over.
void SubjectModel::EntryChanged(int entry) {
  const QModelIndex at = IndexOfEntry(entry);
  if (at.isValid()) emit dataChanged(at, at);
}

// Text is left out of the roles. Receivers must not add or remove rows, since the loop walks
// table_ itself.
void SubjectModel::AllChanged() {
  for (Node* node : table_)
    if (node) {
      const QModelIndex at = IndexOf(node);
      emit dataChanged(at, at, {Qt::DecorationRole, kStateImageRole});
    }
}
