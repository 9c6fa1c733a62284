/*
 * Builds a browser window of place, subject and message panes in nested splitters, with an
 * enclosure pane that comes and goes under the message. A place change enters through
 * SetCurrentPlace, which swaps the list and calls LoadMessage; that fills either the plain text
 * lines or an open composition, then brings the enclosure pane and history up to date. Pane sizes
 * stay pending until the window has a real size, and both being zero means zoomed. A composition
 * must be detached before the list or index changes, because its row count is written back through
 * them.
 */
#include "shell/gui/SplitterFrame.h"

#include <QApplication>
#include <QEvent>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "shell/gui/base/GuiText.h"
#include "store/ComposedDocument.h"
#include "store/DbcsText.h"
#include "store/DocumentShell.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "textview/core/ComDoc.h"

namespace {

// The last selection and the display-sheet page are not in the document's
// defaults; the frames keep them for the next browser.
struct LastSelection {
  // -1 means nothing has been remembered yet. ClassState copies these values into a state and
  // SetClassState writes them back.
  int place = -1;
  int entry = -1;
  int page = 0;
};
// One copy for the whole process, shared by all browser frames, so the frame that saved last
// decides what the next one starts with.
LastSelection g_last;

// Subtracted from the message pane's height when the enclosure pane is made, so the splitter
// handle and frame come out of the enclosure's share.
constexpr int kEnclosureHeight = 74;
// Both sizes must be above this before they are remembered for unzooming. Otherwise zooming from a
// nearly closed pane would later restore it nearly closed.
constexpr int kZoomMinimum = 20;

// Gives null for a null widget and for a pane that does not implement the interface, so callers
// test the result before using it.
template <typename Api>
Api* ApiOf(QWidget* w) {
  return dynamic_cast<Api*>(w);
}

// Sets a splitter's leading sizes; the last pane takes the rest.
bool SetLeading(QSplitter* s, std::initializer_list<int> leading) {
  // The number of leading sizes must be one less than the number of panes; a null splitter or a
  // different count changes nothing.
  if (!s || s->count() != static_cast<int>(leading.size()) + 1) return false;
  const QRect inside = s->contentsRect();
  const int length = s->orientation() == Qt::Horizontal ? inside.width() : inside.height();
  // Handles take room too. With 600 pixels, two panes and a 5 pixel handle, 595 are left to share;
  // a leading size of 140 then gives 140 and 455.
  int total = length - s->handleWidth() * (s->count() - 1);
  // Before the splitter has been given a size its length means nothing, so the request is refused
  // rather than clamped against a wrong total.
  if (total <= 0 || !s->testAttribute(Qt::WA_Resized)) return false;
  QList<int> sizes;
  for (int v : leading) {
    // Negative sizes become 0, and a size larger than what is left takes just the rest, so total
    // never falls below 0.
    const int size = std::clamp(v, 0, total);
    sizes.push_back(size);
    total -= size;
  }
  sizes.push_back(total);
  s->setSizes(sizes);
  return true;
}

}  // namespace

CSplitterFrame::CSplitterFrame(CNifDoc* doc, BrowserPaneFactory& panes, int createHeight, QWidget* parent)
    : CMyChildFrame(DocumentShell::kBrowserFrame, doc, parent), factory_(panes), createHeight_(createHeight) {
  // The stand-in for the active view: the pane that last had the focus.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The focus widget is null when the application loses focus; the last pane then stays the
    // active one.
    if (!now) return;
    const QWidget* panes[] = {place_, subject_, message_, enclosure_};
    for (int code = kPlacePane; code <= kEnclosurePane; ++code) {
      // Pane codes start at 1 and follow the order of this array. The focus may sit on a child
      // deep inside a pane, hence the ancestor test.
      const QWidget* p = panes[code - 1];
      if (p && (p == now || p->isAncestorOf(now))) activePane_ = code;
    }
  });
}

// The focus watch goes first so that teardown cannot change the active pane. Detaching the
// composition still writes its row count into the list, so the list must outlive this step.
CSplitterFrame::~CSplitterFrame() {
  disconnect(focusWatch_);
  DetachComposition();
  if (auto* s = ApiOf<SubjectPaneApi>(subject_)) s->ShowList(nullptr);
}

// Joins the two places where the state is kept: the document's packed defaults and the shared last
// selection. Without a document the other fields keep their initial values.
CBrowserState CSplitterFrame::ClassState(const CNifDoc* doc) {
  CBrowserState s;
  if (doc) s.FromDefaults(doc->m_dwBrowserDefaults);
  s.m_nLastPlace = g_last.place;
  s.m_nLastEntry = g_last.entry;
  s.m_nDisplayPage = g_last.page;
  return s;
}

void CSplitterFrame::SetClassState(CNifDoc* doc, const CBrowserState& state) {
  if (doc) doc->m_dwBrowserDefaults = state.ToDefaults();
  g_last.place = state.m_nLastPlace;
  g_last.entry = state.m_nLastEntry;
  g_last.page = state.m_nDisplayPage;
}

QSplitter* CSplitterFrame::MakeSplitter(Qt::Orientation orientation, bool framed, QWidget* parent) {
  auto* s = new QSplitter(orientation, parent);
  // Zooming needs this: it sets panes to size 0, which a splitter refuses for panes that may not
  // collapse.
  s->setChildrenCollapsible(true);
  s->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
  s->setOpaqueResize(true);
  return s;
}

bool CSplitterFrame::OnCreateClient() {
  const CBrowserState state = ClassState(Document());
  layout_ = state.EffectiveLayout();
  place_ = factory_.MakePane(kPlacePane, *this);
  subject_ = factory_.MakePane(kSubjectPane, *this);
  message_ = factory_.MakePane(kMessagePane, *this);
  // The frame needs all three panes. If one is missing the others are deleted here, since no
  // splitter owns them yet; deleting a null pointer does nothing.
  if (!place_ || !subject_ || !message_) {
    delete place_;
    delete subject_;
    delete message_;
    return false;
  }
  outer_ = MakeSplitter(layout_ <= 1 ? Qt::Horizontal : Qt::Vertical, false, nullptr);
  // Layout 0 has place on the left and subject over message on the right; 1 has place over subject
  // on the left and message on the right; 2 stacks all three; 3 has place beside subject on top
  // and message below.
  switch (layout_) {
    case 0:
      outer_->addWidget(place_);
      innerB_ = MakeSplitter(Qt::Vertical, true, outer_);
      outer_->addWidget(innerB_);
      innerB_->addWidget(subject_);
      innerB_->addWidget(message_);
      break;
    case 1:
      innerA_ = MakeSplitter(Qt::Vertical, true, outer_);
      outer_->addWidget(innerA_);
      innerA_->addWidget(place_);
      innerA_->addWidget(subject_);
      outer_->addWidget(message_);
      break;
    case 2:
      outer_->addWidget(place_);
      outer_->addWidget(subject_);
      outer_->addWidget(message_);
      break;
    default:
      innerA_ = MakeSplitter(Qt::Horizontal, true, outer_);
      outer_->addWidget(innerA_);
      innerA_->addWidget(place_);
      innerA_->addWidget(subject_);
      outer_->addWidget(message_);
      break;
  }
  // The last pane of each splitter takes what the window gains or loses.
  for (QSplitter* split : {outer_, innerA_, innerB_})
    if (split) split->setStretchFactor(split->count() - 1, 1);
  setWidget(outer_);
  outer_->installEventFilter(this);
  if (innerA_) innerA_->installEventFilter(this);
  if (innerB_) innerB_->installEventFilter(this);

  // Defaults per layout: first and second size.
  static constexpr int kDefaults[4][2] = {{140, -1}, {140, 100}, {100, 100}, {120, 140}};
  // A negative stored size means none was saved, so the layout's default is used. The table has
  // four rows, so layout_ must be 0 to 3.
  int first = state.m_nFirstSize >= 0 ? state.m_nFirstSize : kDefaults[layout_][0];
  int second = state.m_nSecondSize >= 0 ? state.m_nSecondSize : kDefaults[layout_][1];
  // Only layout 0 has no fixed second default: a creation height of 600 gives the subject pane
  // 200.
  if (second < 0) second = createHeight_ / 3;
  // A zoomed state carries the unzoomed sizes. They are kept for OnZoom to restore, while the
  // frame itself opens with 0 and 0, leaving all the room to the message pane.
  if (state.m_bZoomed) {
    if (first > kZoomMinimum && second > kZoomMinimum) {
      savedFirst_ = first;
      savedSecond_ = second;
    }
    first = second = 0;
  }
  // The splitters have no real size yet, so the values wait here until ApplyPendingSizes can use
  // them.
  pendingFirst_ = first;
  pendingSecond_ = second;
  pendingSizes_ = true;
  // The enclosure pane is left out of the range because it does not exist at this point.
  if (state.m_nActivePane >= kPlacePane && state.m_nActivePane <= kMessagePane) ActivatePane(state.m_nActivePane);
  return true;
}

bool CSplitterFrame::eventFilter(QObject* watched, QEvent* event) {
  // Until the frame has settled after its first show, every new size of the
  // outer splitter takes the pending sizes again.
  if (event->type() == QEvent::Resize && pendingSizes_ && watched == outer_) ApplyPendingSizes();
  return CMyChildFrame::eventFilter(watched, event);
}

// Returns true once the outer splitter had a real size to work with. It leaves pendingSizes_ set,
// so later resizes during the first show apply the same values again.
bool CSplitterFrame::ApplyPendingSizes() {
  if (!pendingSizes_ || !outer_) return false;
  if (!outer_->testAttribute(Qt::WA_Resized) || outer_->width() <= 0 || outer_->height() <= 0) return false;
  ApplyPaneSizes(pendingFirst_, pendingSecond_);
  return true;
}

void CSplitterFrame::showEvent(QShowEvent* event) {
  CMyChildFrame::showEvent(event);
  ApplyPendingSizes();
  // The zero timer runs once control is back in the event loop, after the resizes made directly by
  // showing. If the splitter still has no size, the values stay pending.
  QTimer::singleShot(0, this, [this] {
    if (ApplyPendingSizes()) pendingSizes_ = false;
  });
}

void CSplitterFrame::resizeEvent(QResizeEvent* event) {
  CMyChildFrame::resizeEvent(event);
  ApplyPendingSizes();
}

// What the two sizes measure depends on the layout. In layout 2 both belong to the outer splitter;
// in the others the first divides the outer splitter and the second the inner one.
void CSplitterFrame::ApplyPaneSizes(int first, int second) {
  switch (layout_) {
    case 0:
      SetLeading(outer_, {first});
      SetLeading(innerB_, {second});
      break;
    case 1:
      SetLeading(outer_, {first});
      SetLeading(innerA_, {second});
      break;
    case 2: SetLeading(outer_, {first, second}); break;
    default:
      SetLeading(outer_, {first});
      SetLeading(innerA_, {second});
      break;
  }
}

void CSplitterFrame::GetPaneSizes(int* first, int* second) const {
  *first = *second = 0;
  if (!outer_) return;
  // Until the first layout has settled the splitters' own sizes are not the wanted ones, so the
  // pending values are reported. Saving or zooming early therefore works on the right numbers.
  if (pendingSizes_) {
    *first = pendingFirst_;
    *second = pendingSecond_;
    return;
  }
  const QList<int> outer = outer_->sizes();
  const QSplitter* inner = layout_ == 0 ? innerB_ : innerA_;
  *first = outer.value(0);
  *second = layout_ == 2 ? outer.value(1) : inner ? inner->sizes().value(0) : 0;
}

// Toggles between the saved sizes and 0/0. From 140/200 it saves both and collapses; the next call
// brings 140/200 back. From 10/200 nothing is saved, since 10 is not above the minimum, and the
// next call restores the older pair.
void CSplitterFrame::OnZoom() {
  int first = 0, second = 0;
  GetPaneSizes(&first, &second);
  if (first == 0 && second == 0) {
    first = savedFirst_;
    second = savedSecond_;
  } else {
    if (first > kZoomMinimum && second > kZoomMinimum) {
      savedFirst_ = first;
      savedSecond_ = second;
    }
    first = second = 0;
  }
  // While sizes are pending, only the pending values change; applying them now would be undone by
  // the next resize.
  if (pendingSizes_) {
    pendingFirst_ = first;
    pendingSecond_ = second;
    return;
  }
  ApplyPaneSizes(first, second);
}

// No zoom flag is kept. Dragging both panes shut by hand counts as zoomed too.
bool CSplitterFrame::IsZoomed() const {
  int first = 0, second = 0;
  GetPaneSizes(&first, &second);
  return first == 0 && second == 0;
}

// Gives 0 when no pane has been active or when the active one no longer exists, as after the
// enclosure pane was removed.
int CSplitterFrame::GetActivePaneCode() const {
  const QWidget* panes[] = {place_, subject_, message_, enclosure_};
  if (activePane_ >= kPlacePane && activePane_ <= kEnclosurePane && panes[activePane_ - 1]) return activePane_;
  return 0;
}

void CSplitterFrame::ActivatePane(int code) {
  QWidget* panes[] = {place_, subject_, message_, enclosure_};
  if (code < kPlacePane || code > kEnclosurePane || !panes[code - 1]) return;
  // Set directly as well as through the focus watch, because a widget that is not visible yet gets
  // the focus only later.
  activePane_ = code;
  panes[code - 1]->setFocus(Qt::OtherFocusReason);
}

CItem* CSplitterFrame::GetCurrentItem() const {
  if (!list_ || currentIndex_ < 0 || currentIndex_ >= list_->GetCount()) return nullptr;
  return list_->GetAt(currentIndex_);
}

// ---------------------------------------------------------------------------
// Place, state and title

void CSplitterFrame::SetCurrentPlace(const std::string& placeId, int kind, int number, CItemArray* list,
                                     int treeIndex) {
  // These two steps must come before list_ changes: the composition's row count has to go to the
  // old list at the old index. The enclosure pane goes first because removing it attaches an open
  // composition to the message pane again.
  RemoveEnclosurePane();
  DetachComposition();
  auto* subject = ApiOf<SubjectPaneApi>(subject_);
  if (subject) subject->ShowList(nullptr);
  placeId_ = placeId;
  placeKind_ = kind;
  placeNumber_ = number;
  list_ = list;
  treeIndex_ = treeIndex;
  if (subject) subject->ShowList(list);
  LoadMessage(0);
  OnUpdateFrameTitle();
}

// The place comes first, since the entry index counts within that place's list. If the place
// cannot be selected, the entry is not tried.
bool CSplitterFrame::SelectPlaceAndEntry(int treeIndex, int entryIndex) {
  auto* place = ApiOf<PlacePaneApi>(place_);
  auto* subject = ApiOf<SubjectPaneApi>(subject_);
  if (!place || !place->SelectPlace(treeIndex)) return false;
  return subject && subject->SelectEntry(entryIndex);
}

void CSplitterFrame::StoreBrowserState(std::vector<DWORD>* record) const {
  CBrowserState s = ClassState(Document());
  int first = 0, second = 0;
  GetPaneSizes(&first, &second);
  // A zoomed frame stores the sizes from before the zoom plus the flag, so a new frame can open
  // zoomed and still unzoom properly.
  if (first == 0 && second == 0) {
    s.m_nFirstSize = savedFirst_;
    s.m_nSecondSize = savedSecond_;
    s.m_bZoomed = 1;
  } else {
    s.m_nFirstSize = first;
    s.m_nSecondSize = second;
    s.m_bZoomed = 0;
  }
  s.m_nLayout = layout_;
  const auto* place = ApiOf<const PlacePaneApi>(place_.data());
  const auto* subject = ApiOf<const SubjectPaneApi>(subject_.data());
  // A pane that lacks the interface cannot report its caret, so the frame's own index stands in.
  s.m_nLastPlace = place ? place->GetCaretPlace() : treeIndex_;
  s.m_nLastEntry = subject ? subject->GetCaretEntry() : currentIndex_;
  if (place) place->StoreOptions(s);
  if (subject) subject->StoreOptions(s);
  s.m_nActivePane = GetActivePaneCode();
  *record = s.ToRecord();
}

void CSplitterFrame::SaveFrameState() {
  std::vector<DWORD> record;
  StoreBrowserState(&record);
  CBrowserState s = ClassState(Document());
  s.FromRecord(record);
  SetClassState(Document(), s);
}

// Taking the enclosure pane away and making it again sizes it from the message pane's present
// height.
void CSplitterFrame::ActivateFrame(int show) {
  CMyChildFrame::ActivateFrame(show);
  RemoveEnclosurePane();
  UpdateEnclosurePane();
}

void CSplitterFrame::OnUpdateFrameTitle() {
  const auto* place = ApiOf<const PlacePaneApi>(place_.data());
  if (place) setWindowTitle(place->GetCaretTitle());
  else CMyChildFrame::OnUpdateFrameTitle();
}

// ---------------------------------------------------------------------------
// The shown entry

void CSplitterFrame::LoadMessage(int index) {
  // Display mode 0 shows nothing, 1 shows text loaded into lines_, and 2 shows an open
  // composition. The previous entry's enclosures and lines are dropped whichever mode follows.
  FreeEnclosures();
  lines_.Clear();
  int caretLine = 0;
  if (!list_) {
    currentIndex_ = -1;
    displayMode_ = 0;
  } else {
    // Must run before currentIndex_ moves on, or the old composition's row count would be stored
    // on the new entry.
    DetachComposition();
    currentIndex_ = index;
    const int kind = list_->GetKind(index);
    displayMode_ = MessageDisplayMode(true, kind, list_->GetLineCount(index));
    if (displayMode_ == 2) {
      composition_ = Document() ? Document()->OpenComposedDoc(list_->GetNumber(index), kind) : nullptr;
      if (composition_) {
        caretLine = PrepareComposition();
        FreeEnclosures();
        if (auto* m = ApiOf<MessagePaneApi>(message_)) m->AttachComposition(composition_);
      }
    } else if (displayMode_ == 1) {
      std::string body;
      list_->GetBodyText(&body, index);
      CMessageLoader::Load(body, list_->GetFlags(index), list_->GetFilePath(index), lines_, enclosures_);
      list_->MarkRead(index);
    }
  }
  UpdateEnclosurePane();
  if (auto* m = ApiOf<MessagePaneApi>(message_)) m->ResetToLine(caretLine);
  if (list_ && Document()) {
    const int entryId = currentIndex_ >= 0 ? list_->GetUniqueId(currentIndex_) : -1;
    // Unique IDs are recorded besides the index, so going back can look the place and entry up
    // again even if their positions have shifted.
    history_.Record(index, CHistoryEntry{Document()->GetPlaceUniqueId(treeIndex_), entryId});
  }
}

bool CSplitterFrame::IsEditingTemplate() const { return list_ && list_->GetKind(currentIndex_) == -16; }

std::string CSplitterFrame::GetLine(int line) const {
  if (displayMode_ == 2) return composition_ ? composition_->GetExpandedRowText(line) : std::string();
  if (displayMode_ == 1) return std::string(lines_.GetLine(line));
  return {};
}

int CSplitterFrame::GetLineCount() const {
  if (displayMode_ == 2) return composition_ ? composition_->GetRowCount() : 0;
  return displayMode_ == 1 ? lines_.GetLineCount() : 0;
}

// Works on lines_, which LoadMessage fills in mode 1 only; without a list the caret goes to 0, 0.
void CSplitterFrame::MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const {
  if (!list_) {
    *outColumn = *outLine = 0;
    return;
  }
  lines_.MoveCaret(outColumn, outLine, column, line, pageSize, command);
}

void CSplitterFrame::ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const {
  if (displayMode_ == 2) {
    // A composition clamps by its own rows, starting from a default position when the caller
    // passes none. Any other case falls through to the plain lines.
    if (const auto* doc = dynamic_cast<const CComDoc*>(composition_)) {
      TextPosition ignored;
      const DisplayPosition at = doc->ClampPosition(position ? *position : ignored, column, line);
      *outColumn = at.column;
      *outLine = at.row;
      return;
    }
  }
  if (!list_) {
    *outColumn = *outLine = 0;
    return;
  }
  lines_.ClampPosition(outColumn, outLine, column, line);
}

// Hands the current entry and the place's handle name to the composition's template step and
// returns the line for the caret, or 0 when there is no composition, list or document.
int CSplitterFrame::PrepareComposition() {
  if (!composition_ || !list_ || !Document()) return 0;
  CItemRecord request;
  request.m_nIndex = currentIndex_;
  request.m_pItem = GetCurrentItem();
  request.m_pList = list_;
  std::string handle;
  Document()->GetHandleName(&handle, treeIndex_);
  CopyTextDbcsSafe(request.m_szText, handle.c_str(), sizeof request.m_szText);
  return composition_->ApplyMessageTemplate(*Document(), request);
}

void CSplitterFrame::RefreshComposition() {
  if (auto* m = ApiOf<MessagePaneApi>(message_)) m->ResetToLine(PrepareComposition());
}

void CSplitterFrame::StoreCompositionLineCount() {
  if (composition_ && list_) list_->SetLineCount(currentIndex_, composition_->GetRowCount());
}

// The row count is stored while the pointer is still set, then the message pane lets go, then the
// pointer is cleared. The composition itself is not deleted here, and a second call does nothing.
void CSplitterFrame::DetachComposition() {
  if (!composition_) return;
  StoreCompositionLineCount();
  if (auto* m = ApiOf<MessagePaneApi>(message_)) m->DetachComposition();
  composition_ = nullptr;
}

// ---------------------------------------------------------------------------
// Enclosure pane

bool CSplitterFrame::HasEnclosures() const {
  // Enclosures found while loading settle it. Otherwise the entry's kind and a file path decide:
  // kind -8 with a path gives true, kind -15 gives false even with one.
  if (!enclosures_.empty()) return true;
  if (!list_ || currentIndex_ < 0 || currentIndex_ >= list_->GetCount()) return false;
  const int kind = list_->GetKind(currentIndex_);
  const bool hasPath = !list_->GetFilePath(currentIndex_).empty();
  // For this kind a path is not enough: one of the three content flags must be set too.
  if (kind == -17)
    return hasPath && (list_->GetFlags(currentIndex_) & (CONTENT_BINARY | CONTENT_NAPLPS | CONTENT_JPEG)) != 0;
  if (kind >= -10 && kind <= -7) return hasPath;
  switch (kind) {
    case -23:
    case -22:
    case -21:
    case -19:
    case -14:
    case -6: return hasPath;
    default: return false;
  }
}

void CSplitterFrame::UpdateEnclosurePane() {
  if (!HasEnclosures()) {
    RemoveEnclosurePane();
  } else if (enclosure_) {
    if (auto* e = ApiOf<EnclosurePaneApi>(enclosure_)) e->Refill();
  } else {
    CreateEnclosurePane();
  }
}

// Gives the splitter and position that hold the message pane, or the enclosure splitter standing
// in its place.
QSplitter* CSplitterFrame::MessageParent(int* index) const {
  switch (layout_) {
    case 0: *index = 1; return innerB_;
    case 1: *index = 1; return outer_;
    case 2: *index = 2; return outer_;
    default: *index = 1; return outer_;
  }
}

bool CSplitterFrame::CreateEnclosurePane() {
  // Calling it again is harmless: an existing enclosure splitter counts as success.
  if (enclosureSplitter_ || !message_) return enclosureSplitter_ != nullptr;
  int index = 0;
  QSplitter* parent = MessageParent(&index);
  if (!parent) return false;
  QWidget* enclosure = factory_.MakePane(kEnclosurePane, *this);
  if (!enclosure) return false;
  parent->refresh();  // the message pane's height as laid out now
  const int height = message_->height();
  auto* m = ApiOf<MessagePaneApi>(message_);
  // The composition is taken off the message pane while that pane is moved to another parent, and
  // attached again at the end. composition_ stays set throughout.
  if (m && composition_) m->DetachComposition();
  const int active = GetActivePaneCode();
  // Moving a widget to a new parent hides it and loses its focus, so the focus goes to the subject
  // pane first.
  if (active == kMessagePane || active == kEnclosurePane) ActivatePane(kSubjectPane);
  QSplitter* split = MakeSplitter(Qt::Vertical, true, nullptr);
  parent->replaceWidget(index, split);
  // The stretch factor belongs to the widget, not to the position, so the new occupant needs it
  // set again.
  parent->setStretchFactor(index, 1);
  split->addWidget(message_);
  split->addWidget(enclosure);
  split->setStretchFactor(0, 1);
  message_->show();
  enclosure->show();
  enclosureSplitter_ = split;
  enclosure_ = enclosure;
  parent->refresh();
  split->refresh();
  // A message height of 400 asks for 326, and the enclosure list gets the rest. Below 74 the value
  // is negative and SetLeading makes it 0.
  SetLeading(split, {height - kEnclosureHeight});
  if (auto* e = ApiOf<EnclosurePaneApi>(enclosure)) e->Refill();
  if (m) {
    m->ResetToLine(0);
    if (composition_) m->AttachComposition(composition_);
  }
  return true;
}

void CSplitterFrame::RemoveEnclosurePane() {
  if (!enclosureSplitter_) return;
  auto* m = ApiOf<MessagePaneApi>(message_);
  if (m && composition_) m->DetachComposition();
  const int active = GetActivePaneCode();
  if (active == kMessagePane || active == kEnclosurePane) ActivatePane(kSubjectPane);
  int index = 0;
  QSplitter* parent = MessageParent(&index);
  QSplitter* split = enclosureSplitter_;
  const int at = parent->indexOf(split);
  // The message pane must leave the enclosure splitter before that is deleted, or it would be
  // destroyed as its child. The replaced splitter no longer has a parent, hence the explicit
  // delete.
  parent->replaceWidget(at, message_);
  parent->setStretchFactor(at, 1);
  message_->show();
  enclosure_ = nullptr;
  enclosureSplitter_ = nullptr;
  delete split;  // the enclosure list with it
  parent->refresh();
  if (m) {
    m->ResetToLine(0);
    if (composition_) m->AttachComposition(composition_);
  }
}

// ---------------------------------------------------------------------------
// History

bool CSplitterFrame::GoToHistoryEntry(const CHistoryEntry& entry) {
  // The history calls back with the entry to show. The result is true only if the entry was found
  // and selected; a missing place, an entry ID of -1 or a deleted entry gives false, though the
  // place may already have changed.
  return history_.GoToHistoryEntry(entry, [this](const CHistoryEntry& e) {
    if (!Document()) return false;
    const int treeIndex = Document()->FindPlaceByUniqueId(e.m_nPlaceId);
    if (treeIndex < 0) return false;
    auto* place = ApiOf<PlacePaneApi>(place_);
    if (place && place->GetCaretPlace() != treeIndex) place->SelectPlace(treeIndex);
    if (e.m_nEntryId == -1 || !list_) return false;
    // Looked up only after the place was selected, because list_ may have been replaced by then.
    const int index = list_->FindByUniqueId(e.m_nEntryId);
    auto* subject = ApiOf<SubjectPaneApi>(subject_);
    return index >= 0 && subject && subject->SelectEntry(index);
  });
}

bool CSplitterFrame::GoBack() {
  return history_.GoBack([this](const CHistoryEntry& e) { return GoToHistoryEntry(e); });
}

bool CSplitterFrame::GoForward() {
  return history_.GoForward([this](const CHistoryEntry& e) { return GoToHistoryEntry(e); });
}

// ---------------------------------------------------------------------------
// Commands

std::function<void(CSplitterFrame& frame)> CSplitterFrame::displaySheet;

bool CSplitterFrame::HasCommand(UINT id) const {
  if (HasMailCommand(id)) return true;
  return (id >= kCmdPlacePane && id <= kCmdEnclosurePane) || id == kCmdBack || id == kCmdForward || id == kCmdZoom ||
         id == kCmdBrowserDisplay || IsBrowserCommand(id);
}

void CSplitterFrame::OnCommand(UINT id) {
  if (HasMailCommand(id)) {
    OnMailCommand(id);
    return;
  }
  bool enabled = false, checked = false;
  // The state is checked again here, so a command that arrives while disabled does nothing.
  CommandState(id, &enabled, &checked);
  if (!enabled) return;
  if (IsBrowserCommand(id)) {
    RunBrowserCommand(id);
    return;
  }
  switch (id) {
    case kCmdBack: GoBack(); break;
    case kCmdForward: GoForward(); break;
    case kCmdZoom: OnZoom(); break;
    case kCmdBrowserDisplay:
      if (displaySheet) displaySheet(*this);
      break;
    // The pane commands must be numbered in the same order as the pane codes: the first one gives
    // kPlacePane. ActivatePane ignores codes out of range and panes that do not exist.
    default: ActivatePane(static_cast<int>(id - kCmdPlacePane) + kPlacePane); break;
  }
}

void CSplitterFrame::CommandState(UINT id, bool* enabled, bool* checked) const {
  *enabled = true;
  *checked = false;
  if (IsBrowserCommand(id)) {
    bool radio = false;
    BrowserCommandState(id, enabled, checked, &radio);
    return;
  }
  switch (id) {
    case kCmdEnclosurePane: *enabled = enclosure_ != nullptr; break;
    case kCmdBack: *enabled = history_.CanGoBack(); break;
    case kCmdForward: *enabled = history_.CanGoForward(); break;
    case kCmdZoom: *checked = IsZoomed(); break;
    default: break;
  }
}

bool CSplitterFrame::OnUpdateCommand(gui::CmdUI& ui) {
  if (HasMailCommand(ui.id)) return OnUpdateMailCommand(ui);
  if (!HasCommand(ui.id)) return false;
  bool enabled = false, checked = false;
  CommandState(ui.id, &enabled, &checked);
  ui.Enable(enabled);
  bool radio = false;
  // CommandState drops the radio flag, so browser commands are asked a second time to choose
  // between a radio mark and a check mark.
  if (IsBrowserCommand(ui.id)) BrowserCommandState(ui.id, &enabled, &checked, &radio);
  if (radio) ui.SetRadio(checked);
  else ui.SetCheck(checked);
  return true;
}
