// The subject tree's view: selection, walks, commands, hints and the mail drag.
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "platform/UiServices.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemImages.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/UiHelpers.h"

namespace {

constexpr UINT kIdsAskDelete = 1048;
constexpr UINT kIdsAskDeleteTree = 1063;
constexpr UINT kIdsAskDeleteAll = 1064;
constexpr int kTitleLimit = 41;  // bytes of an outgoing item's title

// Only the first "%1" is replaced, and a text without one is used as it is. The argument has to be
// CP932 like the loaded string, since the conversion runs once over the joined bytes.
QString Formatted(UINT id, const std::string& argument) {
  std::string text = qv::LoadString(id);
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return gui::FromCp932(text);
}

// Asked at both ends of a mail drag: for the place the mail leaves (startDrag) and for the one
// that takes it (IsMailDropTarget).
bool IsMailPlaceKind(int kind) { return kind == KIND_RECEIVED_MAIL_PLACE || kind == KIND_MAIL_FOLDER; }

}  // namespace

// Shared by all browsers and empty until someone sets it. UpdatePropertyWindow tests it first,
// because calling an empty std::function throws.
std::function<void(CSplitterFrame&, int, CItem*, CItemArray*)> CSubView::showProperties;

// The order matters here. The model gets its options before setModel shows it, and the caret
// signal is connected after setModel, because setModel creates the selection model that sends it.
// Another setModel call later would need that connection made again.
CSubView::CSubView(CNifDoc& doc, CSplitterFrame& frame, const ImageLists* images, QWidget* parent)
    : CMyTreeView(parent), doc_(doc), frame_(frame), model_(images) {
  if (images) Delegate()->SetStateImages(&images->subjectState);
  Delegate()->SetLabelLimit(kTitleLimit);
  const CBrowserState state = CSplitterFrame::ClassState(&doc_);
  SubjectOptions options;
  options.sortKey = state.m_nSubjectSortKey;
  options.reverse = state.m_bSubjectReverse != 0;
  options.showHandle = state.m_bSubjectShowHandle != 0;
  options.showNumber = state.m_bSubjectShowNumber != 0;
  options.showDate = state.m_bSubjectShowDate != 0;
  options.showSize = state.m_bSubjectShowSize != 0;
  options.showRefCount = state.m_bSubjectShowRefCount != 0;
  options.commentTree = state.m_bSubjectCommentTree != 0;
  options.alwaysDelete = state.m_bSubjectAlwaysDelete != 0;
  model_.SetOptions(options);
  model_.SetToolTips(doc_.m_bEnableSubTip != FALSE);
  setModel(&model_);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // Mail dropped here goes into the place shown, not to a row, so a line between rows would
  // mislead.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setMinimumSize(1, 1);
  setFont(gui::UiFont());
  model_.onRenamed = [this](int entry, const QString& title) { RenameEntry(entry, title); };
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { model_.SetExpanded(index, true); });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { model_.SetExpanded(index, false); });
  // Caret moves made while selecting_ or deleting_ is raised are ignored. Without this guard,
  // filling or emptying the tree would load messages nobody chose.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
    if (selecting_ == 0 && !deleting_ && now.isValid()) OnCaretChanged(model_.EntryOf(now));
  });
  doc_.Views().AddView(this);
}

// The view leaves the document's list first, so no hint reaches a half-destroyed pane. The rename
// callback holds this view's pointer, so it is dropped too.
CSubView::~CSubView() {
  doc_.Views().RemoveView(this);
  model_.onRenamed = nullptr;
}

// Only the first show schedules OnInitialUpdate. The flag is set before the timer is started, so
// hiding and showing again before it fires doesn't schedule a second one.
void CSubView::showEvent(QShowEvent* event) {
  CMyTreeView::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  // After the place tree has chosen the place of its own first show.
  QTimer::singleShot(0, this, [this] { OnInitialUpdate(); });
}

// Returns to the remembered entry. An index of 0 needs no work, since ShowListItems already put
// the caret on the root.
void CSubView::OnInitialUpdate() {
  const int last = CSplitterFrame::ClassState(&doc_).m_nLastEntry;
  if (last > 0 && model_.List()) SelectEntry(last);
}

// Refill empties the model and builds it again, so sort order and tree shape follow the new
// options as well as the item texts.
void CSubView::SetOptions(const SubjectOptions& options) {
  model_.SetOptions(options);
  Refill();
}

// The reverse of the reading in the constructor: an option added in one place has to be added in
// the other, or it is lost between browsers. The tool tip switch is left out because it belongs to
// the document.
void CSubView::StoreOptions(CBrowserState& state) const {
  const SubjectOptions& o = model_.Options();
  state.m_nSubjectSortKey = o.sortKey;
  state.m_bSubjectReverse = o.reverse ? 1 : 0;
  state.m_bSubjectShowHandle = o.showHandle ? 1 : 0;
  state.m_bSubjectShowNumber = o.showNumber ? 1 : 0;
  state.m_bSubjectShowDate = o.showDate ? 1 : 0;
  state.m_bSubjectShowSize = o.showSize ? 1 : 0;
  state.m_bSubjectShowRefCount = o.showRefCount ? 1 : 0;
  state.m_bSubjectCommentTree = o.commentTree ? 1 : 0;
  state.m_bSubjectAlwaysDelete = o.alwaysDelete ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The list and the caret

void CSubView::SetList(CItemArray* list) {
  // An empty list is treated like none: the model then holds null, so List() is null as well. For
  // a filled list, deleting_ covers the swap, so caret signals during the reset load nothing.
  if (list && list->GetCount() > 0) {
    deleting_ = true;
    model_.SetList(list);
    deleting_ = false;
    ShowListItems();
  } else {
    DeleteAllItems();
  }
}

// Puts the caret on entry 0 without loading its message; a caller that wants a message shown goes
// on to SelectEntry. Does nothing when the model has no item for entry 0.
void CSubView::ShowListItems() {
  const QModelIndex root = model_.IndexOfEntry(0);
  if (!root.isValid()) return;
  setUpdatesEnabled(false);
  SelectQuietly(root);
  if (expandRoot_) ExpandItem(root);
  setUpdatesEnabled(true);
}

void CSubView::DeleteAllItems() {
  setUpdatesEnabled(false);
  deleting_ = true;
  model_.SetList(nullptr);
  deleting_ = false;
  setUpdatesEnabled(true);
}

// List and caret are read first, because DeleteAllItems takes both away. With the caret at 12, the
// tree is rebuilt and SelectEntry(12) opens the path to it and loads it again; with the caret at 0
// or none, it stays quietly on the root. Other branches that were open don't come back.
void CSubView::Refill() {
  CItemArray* list = model_.List();
  const int caret = GetCaretIndex();
  SelectQuietly(model_.IndexOfEntry(0));
  DeleteAllItems();
  if (!list || list->GetCount() <= 0) return;
  deleting_ = true;
  model_.SetList(list);
  deleting_ = false;
  ShowListItems();
  if (caret > 0) SelectEntry(caret);
}

int CSubView::GetCaretIndex() const { return model_.EntryOf(currentIndex()); }

// The index, when asked for, is written even if no item is returned. The pointer is the list's
// own, not a copy.
CItem* CSubView::GetCaretItem(int* index) const {
  const int caret = GetCaretIndex();
  if (index) *index = caret;
  CItemArray* list = model_.List();
  return list && caret >= 0 ? list->GetAt(caret) : nullptr;
}

QString CSubView::GetCurrentTitle() const {
  CItemArray* list = model_.List();
  const int caret = GetCaretIndex();
  return list && caret >= 0 && caret < list->GetCount() ? gui::FromCp932(list->GetTitle(caret)) : QString();
}

// A counter instead of a flag, so that nested quiet sections work: the caret signal stays muted
// until the outermost one ends.
void CSubView::SelectQuietly(const QModelIndex& index) {
  ++selecting_;
  setCurrentIndex(index);
  --selecting_;
}

// Qt sends no currentChanged when the index is current already, so OnCaretChanged is called
// directly then. That makes selecting the same entry again reload its message. The ancestors are
// opened first, so that scrollTo has a visible row to go to.
bool CSubView::Select(const QModelIndex& index) {
  if (!index.isValid()) return false;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
  if (currentIndex() == index) OnCaretChanged(model_.EntryOf(index));
  else setCurrentIndex(index);
  scrollTo(index);
  return true;
}

// Makes the entry's item exist by opening its ancestors from the top down. Say entry 9 stands
// under 5, 5 under 0, and only 0 has an item: the first round climbs from 5 to 0 and opens 0, the
// second opens 5, and then 9 can be found. The result is the entry itself or an invalid index, not
// a neighbour.
QModelIndex CSubView::ItemOrNearest(int entry) {
  CItemArray* list = model_.List();
  if (!list || entry < 0 || entry >= list->GetCount()) return {};
  const int count = list->GetCount();
  // Both loops are bounded by the entry count, so parent links that form a ring can't hang the
  // window.
  for (int steps = 0; !model_.HasItem(entry) && steps <= count; ++steps) {
    int ancestor = model_.ViewParent(entry);
    for (int up = 0; ancestor >= 0 && !model_.HasItem(ancestor) && up <= count; ++up)
      ancestor = model_.ViewParent(ancestor);
    if (ancestor < 0) return {};
    const QModelIndex at = model_.IndexOfEntry(ancestor);
    // An ancestor with nothing left to fetch won't produce the missing item, so another round
    // would change nothing.
    if (!model_.canFetchMore(at)) return {};
    ExpandItem(at);
  }
  return model_.IndexOfEntry(entry);
}

bool CSubView::SelectEntry(int index) { return Select(ItemOrNearest(index)); }

// Reached from the caret signal and from Select on the current item. An index outside the list is
// dropped here, so the calls below can rely on a valid entry.
void CSubView::OnCaretChanged(int entry) {
  CItemArray* list = model_.List();
  if (!list || entry < 0 || entry >= list->GetCount()) return;
  frame_.LoadMessage(entry);
  UpdatePropertyWindow(entry);
  list->NotifyAncestors(entry);
}

// The properties follow only while the subject, message or enclosure pane is active; from any
// other pane the window keeps what it shows. The flag stops a second call that comes back in from
// within showProperties.
void CSubView::UpdatePropertyWindow(int index) {
  CItemArray* list = model_.List();
  if (inPropertiesUpdate_ || !list || index < 0 || index >= list->GetCount()) return;
  const int active = frame_.GetActivePaneCode();
  if (active != kSubjectPane && active != kMessagePane && active != kEnclosurePane) return;
  if (!showProperties) return;
  inPropertiesUpdate_ = true;
  showProperties(frame_, index, list->GetAt(index), list);
  inPropertiesUpdate_ = false;
}

// ---------------------------------------------------------------------------
// Walks

bool CSubView::Matches(int entry, Test test) const {
  CItemArray* list = model_.List();
  if (!list || entry < 0 || entry >= list->GetCount()) return false;
  switch (test) {
    case Test::Body: return list->GetLineCount(entry) > 0;
    // An entry without body lines doesn't count as unread here, whatever its read mark says, so
    // the walk doesn't stop on an empty message.
    case Test::Unread: return list->GetLineCount(entry) > 0 && !list->IsRead(entry);
    case Test::New:
      // New entries without text are skipped too, unless the document's setting lets them count.
      return list->IsNew(entry) && (list->GetLineCount(entry) > 0 || doc_.m_bNextNewIncludesFiles != FALSE);
    case Test::Marked: return (list->GetFlags(entry) & ITEM_MARKED) != 0;
    case Test::Composing: return IsOutgoingKind(list->GetKind(entry)) != FALSE;
  }
  return false;
}

// The starting entry itself is not tested, so repeated calls move on. A negative start means the
// root. Branches opened on the way stay open, even when nothing is found. Every way out after this
// point must turn updates on again, or the pane stops painting.
bool CSubView::WalkDown(int from, Test test, bool expandOnlyUnread) {
  CItemArray* list = model_.List();
  if (!list) return false;
  QModelIndex current = ItemOrNearest(from < 0 ? 0 : from);
  if (!current.isValid()) return false;
  setUpdatesEnabled(false);
  for (;;) {
    // Opening comes before indexBelow, because children have no rows until their parent is open:
    // with 3 closed over 4 and 5, the row below 3 would be its next sibling, and 4 and 5 would be
    // passed over. In an unread walk, a closed branch with nothing unread stays closed and is
    // passed in one step.
    if (!expandOnlyUnread || list->HasUnread(model_.EntryOf(current))) ExpandItem(current);
    current = indexBelow(current);
    if (!current.isValid()) break;
    if (Matches(model_.EntryOf(current), test)) {
      ExpandItem(current);
      setUpdatesEnabled(true);
      return Select(current);
    }
  }
  setUpdatesEnabled(true);
  return false;
}

// Follows the last child down to the bottom row of the fully opened tree. Each level is opened
// before its rows are counted, because children are only made then. Invalid when entry 0 has no
// item.
QModelIndex CSubView::DeepestLast() {
  QModelIndex at = model_.IndexOfEntry(0);
  while (at.isValid()) {
    ExpandItem(at);
    const int rows = model_.rowCount(at);
    if (rows <= 0) break;
    at = model_.index(rows - 1, 0, at);
  }
  return at;
}

// The row above may be a closed branch whose last descendant is the real predecessor. Take 7
// preceded by a closed 3 that holds 4 and 5: the first answer is 3, opening it gives 5, opening 5
// gives 5 again, and the loop stops there. The step limit only bounds the loop.
QModelIndex CSubView::AboveExpanding(const QModelIndex& at) {
  QModelIndex above = indexAbove(at);
  for (int steps = 0; above.isValid() && steps < 100000; ++steps) {
    ExpandItem(above);
    const QModelIndex again = indexAbove(at);
    if (again == above) break;
    above = again;
  }
  return above;
}

bool CSubView::WalkUp(int from, Test test) {
  if (!model_.List()) return false;
  setUpdatesEnabled(false);
  QModelIndex current;
  // Without a start, the walk begins at the end of the tree, and that last entry has to be tested
  // here because the loop only tests rows above its start. A root standing alone (entry 0) is not
  // taken as the last entry.
  if (from <= 0) {
    current = DeepestLast();
    if (current.isValid() && model_.EntryOf(current) > 0 && Matches(model_.EntryOf(current), test)) {
      setUpdatesEnabled(true);
      return Select(current);
    }
  } else {
    current = ItemOrNearest(from);
  }
  while (current.isValid()) {
    current = AboveExpanding(current);
    if (!current.isValid()) break;
    if (Matches(model_.EntryOf(current), test)) {
      setUpdatesEnabled(true);
      return Select(current);
    }
  }
  setUpdatesEnabled(true);
  return false;
}

// newOnly wins when both flags are set. For a plain unread search, the list's cached flag answers
// a quick no, without opening a single branch.
bool CSubView::NextEntry(int from, bool unread, bool newOnly) {
  CItemArray* list = model_.List();
  if (!list) return false;
  if (from < 0) from = 0;
  if (unread && !newOnly && !list->m_bHasUnread) return false;
  const Test test = newOnly ? Test::New : (unread ? Test::Unread : Test::Body);
  if (WalkDown(from, test, unread && !newOnly)) return true;
  // Only a failed walk from the root covers the whole list; one from entry 20 says nothing about
  // what stands before it. A negative start was set to 0 above, so it counts as a full walk.
  if (unread && !newOnly && from == 0) {
    // The cached state said there was something unread; there was not.
    list->m_bHasUnread = FALSE;
    list->m_bDirty = TRUE;
  }
  return false;
}

// Like the other backward walks, a start of 0 or less means from the end of the tree.
bool CSubView::PrevEntry(int from, bool newOnly) { return WalkUp(from, newOnly ? Test::New : Test::Body); }
bool CSubView::NextMarked(int from) { return WalkDown(from, Test::Marked, false); }
bool CSubView::PrevMarked(int from) { return WalkUp(from, Test::Marked); }
bool CSubView::NextComposing(int from) { return WalkDown(from, Test::Composing, false); }
bool CSubView::PrevComposing(int from) { return WalkUp(from, Test::Composing); }

// Opens the entry first, so its first child counts as the next one. The caret stays where it is,
// though branches may open.
int CSubView::NextVisibleIndex(int index) {
  const QModelIndex at = ItemOrNearest(index < 0 ? 0 : index);
  if (!at.isValid()) return -1;
  ExpandItem(at);
  return model_.EntryOf(indexBelow(at));
}

// For 0 or less the last entry itself is the answer, not the one above it: if 8 is the bottom row,
// PrevVisibleIndex(0) gives 8.
int CSubView::PrevVisibleIndex(int index) {
  const QModelIndex at = index <= 0 ? DeepestLast() : ItemOrNearest(index);
  if (!at.isValid()) return -1;
  if (index <= 0) return model_.EntryOf(at);
  return model_.EntryOf(AboveExpanding(at));
}

bool CSubView::ShowFirstUnreadOrLast() {
  CItemArray* list = model_.List();
  if (!doc_.m_bShowFirstUnread || !list) return false;
  // The -1 becomes 0 in NextEntry, so the search runs from the root over the whole list. With
  // nothing unread the highest index is shown, for example 9 of 10 entries, which need not be the
  // bottom row when the tree is sorted.
  if (list->HasUnread(0)) return NextEntry(-1, true, false);
  return SelectEntry(list->GetCount() - 1);
}

// ---------------------------------------------------------------------------
// Commands

void CSubView::PostEntry(UINT message, int entry) {
  // The message is handled later, so it carries ids instead of pointers: the place's id, the
  // index, and the entry's own id beside the index. A list without a place has no id to send and
  // is skipped.
  CItemArray* list = model_.List();
  if (!list || !list->m_pPlace) return;
  qv::MainFrameChannel().post(qv::PostedMessage(
      message, doc_.GetDocumentSerial(), qv::EntryRef{list->m_pPlace->m_nUniqueId, entry, list->GetUniqueId(entry)}));
}

bool CSubView::CycleReservation(int entry) {
  CItemArray* list = model_.List();
  if (!list || entry < 0 || entry >= list->GetCount()) return false;
  // The item is copied under the lock and the next state worked out from the copy, so the lock is
  // free again before SetReservation and the posted message.
  CItem copy;
  {
    qv::CriticalSectionLock lock(list->m_csItems);
    const CItem* item = list->GetAt(entry);
    if (!item) return false;
    copy = *item;
  }
  const int allowed = GetSubItemImage(copy, model_.Options().alwaysDelete ? TRUE : FALSE, list->m_pPlace);
  list->SetReservation(entry, NextAllowedState(static_cast<DWORD>(allowed), copy.m_nReserve));
  PostEntry(WM_ENTRY_STATE_CHANGED, entry);
  return true;
}

// The result is ignored, so a click that changes nothing is silent, while the command beeps.
void CSubView::OnStateImageClick(const QModelIndex& index) { CycleReservation(model_.EntryOf(index)); }

// A title that is empty or can't be written in CP932 is refused, and the old one stays.
void CSubView::RenameEntry(int entry, const QString& title) {
  CItemArray* list = model_.List();
  if (!list || entry < 0 || entry >= list->GetCount()) return;
  const std::optional<std::string> bytes = gui::ToCp932OrRefuse(title);
  if (!bytes || bytes->empty()) return;
  // One byte more than the limit, for the terminator: 42 bytes hold a title of 41. The same limit
  // is set on the label editor in the constructor.
  char cut[kTitleLimit + 1];
  CopyTextDbcsSafe(cut, bytes->c_str(), sizeof cut);
  list->SetTitle(entry, cut);
  list->SetFlagBits(entry, ITEM_RENAMED, ITEM_RENAMED | ITEM_OPTION);
  PostEntry(WM_ENTRY_RENAMED, entry);
}

void CSubView::keyPressEvent(QKeyEvent* event) {
  const bool upDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
  // Other modifier bits, such as the keypad's, are masked away so that they don't spoil the
  // comparison with plain Shift.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (upDown && mods == Qt::ShiftModifier && !IsEditingLabel()) {
    CItemArray* list = model_.List();
    const int caret = GetCaretIndex();
    // Marks only, never unmarks: passing over a marked entry again leaves it marked. The root
    // can't be marked this way.
    if (list && caret > 0 && caret < list->GetCount() && !list->IsMarked(caret)) {
      list->SetMark(caret);
      // This view is registered with the document too, so its own row is refreshed through OnHint
      // like those of other browsers.
      doc_.UpdateAllViews(HINT_ENTRY_STATE, CEntryHint{list->m_pPlace, caret, FALSE});
    }
    // The caret moves as without Shift (one item, no range).
    QKeyEvent plain(event->type(), event->key(), Qt::NoModifier);
    CMyTreeView::keyPressEvent(&plain);
    event->accept();
    return;
  }
  CMyTreeView::keyPressEvent(event);
}

// A double click on a message shortcut goes to its target instead of opening or closing the
// branch. The state image is left out, because clicks there cycle the reservation.
void CSubView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int entry = model_.EntryOf(indexAt(pos));
  CItemArray* list = model_.List();
  if (event->button() == Qt::LeftButton && list && entry > 0 && list->GetKind(entry) == KIND_MESSAGE_SHORTCUT &&
      !HitStateImage(pos, nullptr)) {
    FollowShortcut(entry);
    event->accept();
    return;
  }
  CMyTreeView::mouseDoubleClickEvent(event);
}

void CSubView::FollowShortcut(int entry) {
  CItemArray* list = model_.List();
  if (!list || entry <= 0 || entry >= list->GetCount()) return;
  CItem copy;
  {
    qv::CriticalSectionLock lock(list->m_csItems);
    const CItem* item = list->GetAt(entry);
    if (!item) return;
    copy = *item;
  }
  int place = -1, target = -1;
  if (!doc_.FindShortcutTarget(&place, &target, &copy) || place < 0 || target < 0) return qv::Ui().MessageBeep(0);
  // The target's list is opened only to read the entry's id and released at once. If it can't be
  // opened the id is 0, and the jump is still posted with the index.
  CItemArray* targetList = doc_.OpenPlaceListAt(place);
  const int entryUid = targetList ? targetList->GetUniqueId(target) : 0;
  if (targetList) doc_.ReleasePlaceList(targetList);
  CItem* record = doc_.GetPlaceItem(place);
  if (!record) return;
  // The main frame selects them in the active browser: a new one first
  // unless the user keeps one browser.
  if (!doc_.m_bPostKeepsBrowser) PostNewBrowser();
  qv::MainFrameChannel().post(
      qv::PostedMessage(WM_GOTO_ENTRY, doc_.GetDocumentSerial(), qv::EntryRef{record->m_nUniqueId, target, entryUid}));
}

// Posted, not called, so it stands in the same queue as the WM_GOTO_ENTRY its callers post next.
// Posting them the other way round would send the jump to the old browser.
void CSubView::PostNewBrowser() {
  qv::MainFrameChannel().post(qv::PostedMessage(WM_COMMAND, doc_.GetDocumentSerial(), qv::IntArgs{kCmdNewBrowser, 0}));
}

// From an outgoing mail at the caret, finds the shortcut that points to it and returns the
// shortcut's parent in that place. The return value decides: place may already be filled in when
// -1 comes back. OnUpdateCommand runs this whole search as well, so it must have no visible
// effect.
int CSubView::GoToOriginTarget(int* place) const {
  *place = -1;
  CItemArray* list = model_.List();
  const int caret = GetCaretIndex();
  if (!list || caret <= 0 || caret >= list->GetCount()) return -1;
  const int kind = list->GetKind(caret);
  // The first test is a range, so it depends on the order of the kind constants; a kind inserted
  // between the two ends is accepted automatically.
  if (!((kind >= KIND_SENT_BINARY_MAIL && kind <= KIND_MAIL_TO_FORWARD) || kind == KIND_SENT_MAIL ||
        kind == KIND_MAIL_TO_SEND))
    return -1;
  CItem copy;
  {
    qv::CriticalSectionLock lock(list->m_csItems);
    const CItem* item = list->GetAt(caret);
    if (!item) return -1;
    copy = *item;
  }
  int shortcut = -1;
  if (!doc_.FindShortcutOf(place, &shortcut, &copy) || *place < 0 || shortcut < 0) return -1;
  CItemArray* target = doc_.OpenPlaceListAt(*place);
  if (!target) return -1;
  const int parent = target->GetParent(shortcut);
  doc_.ReleasePlaceList(target);
  return parent;
}

void CSubView::GoToOrigin() {
  int place = -1;
  const int entry = GoToOriginTarget(&place);
  if (entry < 0) return qv::Ui().MessageBeep(0);
  // A user who keeps one browser gets the jump in this frame directly. Otherwise a new browser is
  // posted first and the jump after it, as in FollowShortcut.
  if (doc_.m_bPostKeepsBrowser) {
    frame_.SelectPlaceAndEntry(place, entry);
    return;
  }
  CItemArray* target = doc_.OpenPlaceListAt(place);
  const int entryUid = target ? target->GetUniqueId(entry) : 0;
  if (target) doc_.ReleasePlaceList(target);
  CItem* record = doc_.GetPlaceItem(place);
  if (!record) return;
  PostNewBrowser();
  qv::MainFrameChannel().post(
      qv::PostedMessage(WM_GOTO_ENTRY, doc_.GetDocumentSerial(), qv::EntryRef{record->m_nUniqueId, entry, entryUid}));
}

void CSubView::DeleteCaretEntry() {
  // While a title is being edited, the delete command must not hit the entry under the editor.
  if (IsEditingLabel()) return;
  CItemArray* list = model_.List();
  const int caret = GetCaretIndex();
  if (!list || caret < 0 || caret >= list->GetCount()) return qv::Ui().MessageBeep(0);
  const bool children = caret > 0 && list->GetFirstChild(caret) >= 0;
  // The question tells how much goes: the root stands for the whole list, an entry with children
  // for its branch, any other for itself.
  const UINT question = caret == 0 ? kIdsAskDeleteAll : (children ? kIdsAskDeleteTree : kIdsAskDelete);
  // The text goes back to CP932 because the message box takes bytes; if that fails, the box still
  // asks, with an empty text.
  const std::optional<std::string> text = gui::ToCp932(Formatted(question, list->GetTitle(caret)));
  if (qv::Ui().MessageBox(text.value_or(std::string()), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  if (caret == 0) return DeleteAllEntries();
  doc_.DeleteItemTree(list, caret, TRUE);
}

void CSubView::DeleteAllEntries() {
  CItemArray* list = model_.List();
  const int treeIndex = frame_.GetTreeIndex();
  if (!list || treeIndex < 0) return;
  // Held across the hints: the place tree lets go of the list meanwhile.
  CItemArray* held = doc_.OpenPlaceListAt(treeIndex);
  // The frame's place must still be the one whose list is shown. If not, the extra hold is given
  // back and nothing is deleted. This return has to stay above the rebuild hint, because begin and
  // end come in pairs.
  if (held != list) {
    if (held) doc_.ReleasePlaceList(held);
    return;
  }
  CItem* place = list->m_pPlace;
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_BEGIN, HintPlace{place});
  // Numbers and kinds are collected before anything is deleted, so a deletion can't shift entries
  // under the loop. Entry 0 is the head and is skipped.
  std::vector<std::pair<int, int>> composed;
  for (int i = 1; i < list->GetCount(); ++i) {
    const int kind = list->GetKind(i);
    if (IsComposedKind(kind)) composed.emplace_back(list->GetNumber(i), kind);
  }
  for (const auto& [number, kind] : composed) doc_.DeleteComposedDoc(number, kind);
  // The list goes from the cache with its files: the hold goes with it.
  doc_.DiscardPlaceMessages(list);
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});
}

bool CSubView::HasCommand(UINT id) const {
  switch (id) {
    case kCmdDelete:
    case kCmdAllRead:
    case kCmdReservation:
    case kCmdGoToOrigin:
    case kCmdFollowShortcut:
    case kCmdPrint:
    case kCmdNextPane:
    case kCmdNextPane2:
    case kCmdPrevPane:
    case kCmdPrevPane2: return true;
    default: return CMyTreeView::HasCommand(id);
  }
}

void CSubView::OnCommand(UINT id) {
  CItemArray* list = model_.List();
  switch (id) {
    case kCmdDelete: DeleteCaretEntry(); break;
    case kCmdAllRead:
      if (list) list->MarkAllRead();
      break;
    case kCmdReservation:
      if (!CycleReservation(GetCaretIndex())) qv::Ui().MessageBeep(0);
      break;
    case kCmdGoToOrigin: GoToOrigin(); break;
    case kCmdFollowShortcut: FollowShortcut(GetCaretIndex()); break;
    case kCmdPrint:
      // Printing belongs to the message pane. The command is passed on only if the view there
      // takes commands and knows this one.
      if (auto* target = dynamic_cast<gui::CommandTarget*>(frame_.GetMessageView()); target && target->HasCommand(id))
        target->OnCommand(id);
      break;
    case kCmdNextPane:
    case kCmdNextPane2: frame_.ActivatePane(kMessagePane); break;
    case kCmdPrevPane:
    case kCmdPrevPane2: frame_.ActivatePane(kPlacePane); break;
    default: CMyTreeView::OnCommand(id); break;
  }
}

bool CSubView::OnUpdateCommand(gui::CmdUI& ui) {
  CItemArray* list = model_.List();
  const int caret = GetCaretIndex();
  switch (ui.id) {
    // Enabled even without a caret; DeleteCaretEntry beeps when there is nothing to delete.
    case kCmdDelete: ui.Enable(true); return true;
    case kCmdAllRead:
    case kCmdReservation: ui.Enable(list && caret >= 0); return true;
    case kCmdGoToOrigin: {
      int place = -1;
      ui.Enable(GoToOriginTarget(&place) >= 0);
      return true;
    }
    case kCmdFollowShortcut:
      ui.Enable(list && caret > 0 && caret < list->GetCount() && list->GetKind(caret) == KIND_MESSAGE_SHORTCUT);
      return true;
    default: return CMyTreeView::OnUpdateCommand(ui);
  }
}

// ---------------------------------------------------------------------------
// Hints

bool CSubView::IsOwnList(const CItem* place) const {
  // False when no list is shown, so a caller that gets true may use the list without a null test,
  // as OnHint does.
  CItemArray* list = model_.List();
  return list && place && list->m_pPlace == place;
}

QModelIndex CSubView::CaretTarget(const QModelIndex& at) const {
  // The next visible item, but not what stands below the entry itself (that
  // goes with it); else the previous one.
  QModelIndex next = indexBelow(at);
  // Climbs from the row below to see whether it stands under the entry. With 4 open over 5 and 6
  // and followed by its sibling 7, the row below is 5, whose parent is 4, so the choice falls to
  // 7.
  for (QModelIndex up = next; up.isValid(); up = up.parent())
    if (up == at) {
      next = QModelIndex();
      break;
    }
  if (!next.isValid()) {
    const QModelIndex sibling = at.siblingAtRow(at.row() + 1);
    next = sibling.isValid() ? sibling : indexAbove(at);
  }
  return next;
}

// Acts only when the caret is on this very entry. The move is not a quiet one, so the neighbour's
// message is loaded as if the user had gone there. Without another item, the caret stays.
void CSubView::MoveCaretOff(int entry) {
  const QModelIndex at = model_.IndexOfEntry(entry);
  if (!at.isValid() || currentIndex() != at) return;
  const QModelIndex next = CaretTarget(at);
  if (next.isValid()) setCurrentIndex(next);
}

void CSubView::OnEntryDeleted(int entry) {
  // Sent while the entry is still in the store: the caret moves off it (and
  // loads its new entry) first, then the later entries' items move down.
  CItemArray* list = model_.List();
  // All of this is read before EntryDeleted, which removes the item and renumbers the later ones.
  const QModelIndex at = model_.IndexOfEntry(entry);
  const bool wasCaret = at.isValid() && currentIndex() == at;
  const bool hadChildren = at.isValid() && model_.rowCount(at) > 0;
  const int parent = model_.ViewParent(entry);
  MoveCaretOff(entry);
  // Removing the row may make Qt move the caret by itself; muted, that loads nothing.
  ++selecting_;
  model_.EntryDeleted(entry);
  --selecting_;
  // The parent's index is taken past the deletion: when 4 goes, a parent at 6 is found at 5
  // afterwards, and one at 2 stays at 2.
  if (hadChildren && parent >= 0) {
    // Its children take its place once the store has deleted it (the head
    // gets no notice of that).
    const int after = parent > entry ? parent - 1 : parent;
    QTimer::singleShot(0, this, [this, list, after] {
      // By the time the timer fires another list may be shown, and the index would mean a
      // different entry there.
      if (model_.List() == list) model_.ChildrenChanged(after);
    });
  }
  // The frame keeps its own index of the entry shown, which has to move as well: with 9 shown and
  // 4 deleted it becomes 8. If the deleted entry had the caret, the new caret's index, already
  // renumbered, is used.
  if (frame_.GetCurrentPlace() != list) return;
  int current = frame_.GetCurrentIndex();
  if (current > entry) --current;
  if (wasCaret && GetCaretIndex() >= 0) current = GetCaretIndex();
  frame_.SetCurrentIndex(current);
}

void CSubView::OnHint(uint32_t hint, const HintObject& object) {
  const auto* entryHint = std::get_if<CEntryHint>(&object);
  CItemArray* list = model_.List();
  if (entryHint) {
    // Hints go to every view of the document, so those for another place's entries end here. Past
    // these tests list is not null for an entry hint; for other hints it may be.
    if (!IsOwnList(entryHint->place)) return;
    if (entryHint->index < 0 || entryHint->index >= list->GetCount()) return;
  }
  const int entry = entryHint ? entryHint->index : -1;
  const bool keep = entryHint && entryHint->keep;
  switch (hint) {
    case HINT_REDRAW_ALL:
      setFont(gui::UiFont());
      model_.SetToolTips(doc_.m_bEnableSubTip != FALSE);
      viewport()->update();
      break;
    case HINT_ENTRY_CHANGED: {
      model_.EntryChanged(entry);
      scheduleDelayedItemsLayout();
      const int kind = list->GetKind(entry);
      const bool current = frame_.GetCurrentPlace() == list && frame_.GetCurrentIndex() == entry;
      // An unsent mail or post is refreshed as a composition; any other entry is loaded again as a
      // message.
      if (current && (kind == KIND_MAIL_TO_SEND || kind == KIND_POST_TO_SEND)) frame_.RefreshComposition();
      else if (current) frame_.LoadMessage(entry);
      if (!keep) UpdatePropertyWindow(entry);
      break;
    }
    case HINT_ENTRY_ADDED: model_.EntryAdded(entry); break;
    case HINT_ENTRY_DELETED: OnEntryDeleted(entry); break;
    // Only the caret moves away here; the item itself stays until HINT_ENTRY_DELETED.
    case HINT_ENTRY_REMOVING: MoveCaretOff(entry); break;
    case HINT_ENTRY_TITLE:
    case HINT_ENTRY_STATE:
    case HINT_ENTRY_IMAGES:
      model_.EntryChanged(entry);
      if (!keep) UpdatePropertyWindow(entry);
      break;
    case HINT_ENTRY_CONTENT:
      if (entry == GetCaretIndex() && model_.HasItem(entry)) frame_.RefreshComposition();
      break;
    case HINT_ENTRY_CHILDREN:
      model_.ChildrenChanged(entry);
      scheduleDelayedItemsLayout();
      break;
    case HINT_ENTRY_DROP:
      if (entry > 0) {
        // The caret goes to the root before the item is moved, so it isn't on the item while its
        // row changes parents.
        Select(model_.IndexOfEntry(0));
        model_.EntryMoved(entry);
      }
      break;
    case HINT_LIST_ALL_READ:
    case HINT_NEW_MARKS:
      model_.AllChanged();
      viewport()->update();
      break;
    case HINT_LIST_REFILL: Refill(); break;
    case HINT_HANDLE_NAMES:
      // Rebuilding the tree is costly to the user's open branches, so it happens only when the
      // hint names the list shown.
      if (const auto* named = std::get_if<HintList>(&object); named && list && named->list == list) Refill();
      break;
    case HINT_ENTRY_DOWNLOADED:
      if (entry == GetCaretIndex()) frame_.UpdateEnclosurePane();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// The mail drag

bool CSubView::IsMailDropTarget(const CNifDoc& doc, int treeIndex) {
  // Index 0 and a missing place (-1) are ruled out before the kind is looked up.
  return treeIndex > 0 && treeIndex < doc.GetPlaceCount() && IsMailPlaceKind(doc.GetPlaceKind(treeIndex));
}

void CSubView::startDrag(Qt::DropActions actions) {
  (void)actions;
  CItemArray* list = model_.List();
  const int caret = GetCaretIndex();
  const int treeIndex = frame_.GetTreeIndex();
  // Only top-level mail can be dragged, meaning entries directly under the head (parent 0);
  // replies deeper in a tree and the head itself can't. Nothing is dragged during an automatic
  // patrol either.
  if (doc_.IsAutoPatrol() || !list || caret <= 0 || caret >= list->GetCount() || list->GetParent(caret) != 0) return;
  if (!IsMailPlaceKind(doc_.GetPlaceKind(treeIndex))) return;
  auto* mime = new QMimeData;
  // Three numbers in text, parted by single spaces: document serial, place, entry, for example "3
  // 7 12". DecodeMailDrag expects exactly this form.
  mime->setData(kMimeType, QByteArray::number(doc_.GetDocumentSerial()) + ' ' + QByteArray::number(treeIndex) + ' ' +
                               QByteArray::number(caret));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QRect rect = visualRect(currentIndex());
  drag->setPixmap(viewport()->grab(rect));
  // Returns only after the drop, when the list may have changed, so caret and list must not be
  // used below this call.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// The serial ties a drag to its document: indexes from another document would name other mail
// here. The outputs count only when the result is true, since they are written before the last
// test.
bool CSubView::DecodeMailDrag(const CNifDoc& doc, const QMimeData* mime, int* treeIndex, int* entry) {
  if (!mime || !mime->hasFormat(kMimeType)) return false;
  const QList<QByteArray> parts = mime->data(kMimeType).split(' ');
  if (parts.size() != 3) return false;
  bool ok[3] = {false, false, false};
  const uint serial = parts[0].toUInt(&ok[0]);
  *treeIndex = parts[1].toInt(&ok[1]);
  *entry = parts[2].toInt(&ok[2]);
  return ok[0] && ok[1] && ok[2] && serial == doc.GetDocumentSerial();
}

bool CSubView::DropMail(CNifDoc& doc, const QMimeData* mime, int targetTreeIndex) {
  int source = -1, entry = -1;
  if (!DecodeMailDrag(doc, mime, &source, &entry) || source == targetTreeIndex ||
      !IsMailDropTarget(doc, targetTreeIndex))
    return false;
  return doc.MoveMessage(source, entry, targetTreeIndex) >= 0;
}

// The target is the place selected in this frame's place tree, not the row under the pointer.
// Gives -1 for foreign data, for the place the mail came from, and for places that take no mail.
int CSubView::DroppedPlace(const QMimeData* mime) const {
  int source = -1, entry = -1;
  if (!DecodeMailDrag(doc_, mime, &source, &entry)) return -1;
  const auto* place = dynamic_cast<const PlacePaneApi*>(frame_.GetPlaceView());
  const int target = place ? place->GetCaretPlace() : -1;
  return target != source && IsMailDropTarget(doc_, target) ? target : -1;
}

void CSubView::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedPlace(event->mimeData()) < 0) return event->ignore();
  event->acceptProposedAction();
}

void CSubView::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedPlace(event->mimeData()) < 0) return event->ignore();
  event->acceptProposedAction();
}

void CSubView::dropEvent(QDropEvent* event) {
  const int target = DroppedPlace(event->mimeData());
  // The place is worked out again at the drop, and a move the document turns down is reported as
  // ignored, so the drag doesn't end as accepted.
  if (target < 0 || !DropMail(doc_, event->mimeData(), target)) return event->ignore();
  event->acceptProposedAction();
  // The drag may have started in another browser, so that view's place is selected again, not this
  // one's. A source that is no subject pane is passed over.
  if (auto* source = dynamic_cast<CSubView*>(event->source())) source->ReselectPlace();
}

void CSubView::ReselectPlace() {
  if (auto* place = dynamic_cast<PlacePaneApi*>(frame_.GetPlaceView())) place->SelectPlace(frame_.GetTreeIndex());
}
