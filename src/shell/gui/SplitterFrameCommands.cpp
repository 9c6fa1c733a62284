// The browser frame's commands on its place and entry: reservations, walks
// by condition across places, the reading keys, find, the display options
// of both trees, marks, jumps, download reservations, log import,
// favourites, the address book and the query.
#include <QApplication>

#include <algorithm>

#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "platform/UiServices.h"
#include "shell/core/LogImport.h"
#include "shell/gui/BrowserCommands.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/FindDialog.h"
#include "shell/gui/JumpDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "store/QueryState.h"
#include "store/TemplateLookup.h"
#include "store/UiHelpers.h"
#include "store/ViewHints.h"
#include "textview/gui/MsgView.h"

using namespace browsercmd;

namespace {

// Null comes back both for a missing pane and for a pane of another class, since the factory may
// supply any widget. Callers therefore test the result before use, and the same holds for the two
// casts below.
CPlaceView* PlaceOf(QWidget* w) { return dynamic_cast<CPlaceView*>(w); }
CSubView* SubjectOf(QWidget* w) { return dynamic_cast<CSubView*>(w); }
CMsgView* MessageOf(QWidget* w) { return dynamic_cast<CMsgView*>(w); }

// Event 0 gives the beep alone, and so does a missing document.
void Fail(CNifDoc* doc, UINT event) {
  qv::Ui().MessageBeep(0);
  if (doc && event) doc->AddEvent(event);
}

// Only Yes counts as consent; every other answer reads as a refusal.
bool Ask(UINT id, UINT icon) { return qv::Ui().MessageBox(qv::LoadString(id), MB_YESNO | icon) == IDYES; }

// A conference or patio room that takes posts: kind 6 numbered 20 or less, or 0 / 8.
bool IsPostingRoom(int kind, int number, bool library) {
  // The library flag lets the post command accept a library, while the comment command passes
  // false. The number matters for a conference alone: number 20 passes and number 21 does not.
  if (kind == KIND_HOME_PARTY || kind == KIND_PATIO_CONFERENCE) return true;
  if (library && kind == KIND_LIBRARY) return true;
  return kind == KIND_CONFERENCE && number <= 20;
}

// This decides only whether the reply commands are enabled. ReserveMail sorts the entry kinds
// again by itself to choose the kind of reply, so a kind added here needs a look there too.
bool IsReplyKind(int kind) { return kind == KIND_RECEIVED_MAIL || (kind >= -10 && kind <= -7) || kind == -3; }

// Strips spaces and tabs, no other white space. A string made only of these gives an empty one,
// which AddToAddressBook relies on to refuse blank names. For a space, a tab, "AB" and a space,
// first is 2 and last is 3, so two characters from position 2 are kept.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The expand-root setting of the subject tree, off for a scope.
class ExpandRootOff {
 public:
  // A null view turns the whole object into a no-op, so Walk can declare it unconditionally and
  // choose by argument whether it acts. The old setting is kept for the destructor.
  explicit ExpandRootOff(CSubView* view) : view_(view), was_(view ? view->SetExpandRoot(false) : true) {}
  ~ExpandRootOff() {
    // Runs on each way out of the scope, so the early returns of a walk need no restoring code of
    // their own. The view has to outlive this object.
    if (view_) view_->SetExpandRoot(was_);
  }
  // A copy would restore the setting a second time, perhaps after someone else had changed it.
  ExpandRootOff(const ExpandRootOff&) = delete;
  ExpandRootOff& operator=(const ExpandRootOff&) = delete;

 private:
  CSubView* view_;
  bool was_;
};

// A quotation taken from the shown entry goes in at the caret of the new
// composition when its template asks for the selection.
void InsertQuotation(CSplitterFrame& frame, const std::optional<std::string>& quote, int templateNumber) {
  // Call this on the frame returned by ShowNewEntry, after the new entry is shown: it works on
  // that frame's composition and caret. An absent quotation, an empty one or a template that does
  // not ask for it leaves the text alone.
  if (!quote || quote->empty() || !TemplateQuotesSelection(templateNumber)) return;
  auto* composition = dynamic_cast<CComDoc*>(frame.GetComposition());
  auto* pane = MessageOf(frame.GetMessageView());
  // The caret cell is used only when the pane is in mode 2 and the frame really holds a CComDoc;
  // otherwise the quotation is dropped without a message.
  if (!composition || !pane || pane->Mode() != 2) return;
  // The caret is a display cell, but the insertion needs a text position as well. ClampPosition
  // supplies both: it fills in the text position and returns the cell moved to a valid place.
  const qvtext::TextPos caret = pane->GetCaretCell();
  TextPosition position;
  const DisplayPosition at = composition->ClampPosition(position, caret.column, caret.line);
  composition->InsertText(position, *quote, at.column, at.row);
}

}  // namespace

// One walk by condition: how the places are found, whether a place is worth
// searching, how its entries are searched, and what the walk reports.
struct CSplitterFrame::EntryWalk {
  bool forward = true;
  // Handed to NextPlace and PrevPlace to choose which places they stop at. The walks here use 0
  // for plain next and previous, 1 unread, 2 new, 3 marked and 4 composing; WalkReservedPlace
  // passes 5 directly.
  int predicate = 0;
  std::function<bool(int place)> placeHas;        // null: every place is searched
  std::function<bool(CSubView&, int from)> find;  // from: the entry to start after
  UINT confirm = 0;                               // the question before changing places
  // Points at the document's setting, so Walk reads its current value before each change of place.
  // Null or a zero setting means no question.
  const BOOL* confirmOption = nullptr;
  bool wrapToRoot = false;  // once, event 1055 and on from the root
  UINT failEvent = 0;
};

// The ids here are the same ones RunBrowserCommand has cases for. Keep the two lists in step: an
// id known only here would reach that function's default case and do nothing.
bool CSplitterFrame::IsBrowserCommand(UINT id) {
  switch (id) {
    case kComment:
    case kPost:
    case kNewMail:
    case kReplyMail:
    case kNewBinaryMail:
    case kReplyBinaryMail:
    case kForward:
    case kNewTemplate:
    case kNext:
    case kPrev:
    case kNextUnread:
    case kNextNew:
    case kPrevNew:
    case kNextMarked:
    case kPrevMarked:
    case kNextComposing:
    case kPrevComposing:
    case kNextReserved:
    case kPrevReserved:
    case kSpace:
    case kShiftSpace:
    case kZ:
    case kRootPlace:
    case kFind:
    case kFindNext:
    case kFindPrev:
    case kMark:
    case kSortRegistration:
    case kSortNumber:
    case kSortTitle:
    case kSortId:
    case kSortHandle:
    case kSortDate:
    case kSortReverse:
    case kShowHandle:
    case kShowNumber:
    case kShowDate:
    case kShowSize:
    case kShowRefCount:
    case kCommentTree:
    case kPlaceRegistration:
    case kPlaceTitle:
    case kPlaceId:
    case kPlaceNumbersFirst:
    case kPlaceMailFirst:
    case kPlaceShowNumber:
    case kPlaceShowId:
    case kJump:
    case kDownload:
    case kImport:
    case kFavorite:
    case kAddressBook:
    case kQuery:
    case kGoToOrigin:
    case kFollowLink: return true;
    default: return false;
  }
}

// A command starts out enabled and unchecked, and its case narrows that; a command without a case
// stays enabled. Some cases look at the tree carets and others at the shown place or entry,
// matching what the command itself acts on, so the two sides must change together.
void CSplitterFrame::BrowserCommandState(UINT id, bool* enabled, bool* checked, bool* radio) const {
  *enabled = true;
  *checked = false;
  *radio = false;
  CNifDoc* doc = Document();
  auto* place = PlaceOf(place_);
  auto* subject = SubjectOf(subject_);
  // Without a place tree the shown place stands in for the caret, and further down the shown entry
  // does the same for a missing subject tree.
  const int caret = place ? place->GetCaretPlace() : treeIndex_;
  // -100 stands for no place, so that a missing document or caret is not taken for a home party.
  const int caretKind = doc && caret >= 0 ? doc->GetPlaceKind(caret) : -100;
  const int caretNumber = doc && caret >= 0 ? doc->GetPlaceNumber(caret) : 0;
  const int caretEntry = subject ? subject->GetCaretIndex() : currentIndex_;
  const CItemArray* list = list_;
  // Index 0 does not count as an entry to act on, hence the test for above 0 here and throughout
  // these commands. An index out of range gives kind 0.
  const int entryKind = list && caretEntry > 0 && caretEntry < list->GetCount() ? list->GetKind(caretEntry) : 0;
  switch (id) {
    // Mixes both sources: the entry commented on is the shown one, while the room that takes the
    // comment is the one at the place tree's caret.
    case kComment:
      *enabled = list && currentIndex_ > 0 && caretKind != KIND_LIBRARY && IsPostingRoom(caretKind, caretNumber, false);
      break;
    case kPost: *enabled = IsPostingRoom(caretKind, caretNumber, true); break;
    // Looks at the subject tree's caret entry, which need not be the entry shown in the message
    // pane.
    case kReplyMail:
    case kReplyBinaryMail: *enabled = caretEntry > 0 && IsReplyKind(entryKind); break;
    case kForward:
      *enabled = (caretKind == KIND_RECEIVED_MAIL_PLACE || caretKind == KIND_MAIL_FOLDER) && caretEntry > 0 &&
                 entryKind == KIND_RECEIVED_MAIL;
      break;
    // The search text is shared by all browsers through CFindState, so a text entered from one
    // frame enables the command in the others. RunBrowserCommand repeats the same tests.
    case kFindNext:
    case kFindPrev:
      *enabled = !CFindState::Instance().text.empty() && !isMinimized() && !window()->isMinimized();
      break;
    // The check mark is read only once the index has been found valid, so IsMarked never gets one
    // outside the list.
    case kMark:
      *enabled = list && currentIndex_ > 0 && currentIndex_ < list->GetCount();
      *checked = *enabled && list->IsMarked(currentIndex_);
      break;
    case kSortRegistration:
    case kSortNumber:
    case kSortTitle:
    case kSortId:
    case kSortHandle:
    case kSortDate:
      *radio = true;
      *enabled = subject != nullptr;
      *checked = subject && subject->Options().sortKey == SubjectSortKey(id);
      break;
    case kSortReverse: *checked = subject && subject->Options().reverse; break;
    case kShowHandle: *checked = subject && subject->Options().showHandle; break;
    case kShowNumber: *checked = subject && subject->Options().showNumber; break;
    case kShowDate: *checked = subject && subject->Options().showDate; break;
    case kShowSize: *checked = subject && subject->Options().showSize; break;
    case kShowRefCount: *checked = subject && subject->Options().showRefCount; break;
    case kCommentTree: *checked = subject && subject->Options().commentTree; break;
    // The order value is the distance of the command id from kPlaceRegistration, so registration
    // is 0. ChangePlaceOption computes it the same way; renumbering these ids changes the meaning
    // of the order.
    case kPlaceRegistration:
    case kPlaceTitle:
    case kPlaceId:
      *radio = true;
      *enabled = place != nullptr;
      *checked = place && place->Order().order == static_cast<int>(id - kPlaceRegistration);
      break;
    case kPlaceNumbersFirst: *checked = place && place->Order().numbersFirst; break;
    case kPlaceMailFirst: *checked = place && place->Order().mailFirst; break;
    case kPlaceShowNumber: *checked = place && place->ShowsNumber(); break;
    case kPlaceShowId: *checked = place && place->ShowsId(); break;
    // Judged by the shown place rather than the tree caret, because RunJumpSheet fills its room
    // number from the shown place.
    case kJump:
      *enabled = placeKind_ == KIND_HOME_PARTY || placeKind_ == KIND_CONFERENCE_FOLDER ||
                 placeKind_ == KIND_LIBRARY_FOLDER || placeKind_ == KIND_CONFERENCE || placeKind_ == KIND_LIBRARY ||
                 placeKind_ == KIND_PATIO_CONFERENCE;
      break;
    case kDownload: *enabled = placeKind_ == KIND_LIBRARY || placeKind_ == KIND_LIBRARY_FOLDER; break;
    // Also judged by the shown place, as the import is run with treeIndex_.
    case kImport:
      *enabled = CanImportLog(doc) && (placeKind_ == KIND_HOME_PARTY || placeKind_ == KIND_CONFERENCE ||
                                       placeKind_ == KIND_PATIO_CONFERENCE || placeKind_ == KIND_RECEIVED_MAIL_PLACE);
      break;
    case kAddressBook:
      *enabled = entryKind == -27 || entryKind == KIND_RECEIVED_MAIL || entryKind == KIND_MESSAGE;
      break;
    case kQuery: *enabled = doc && !doc->IsAutoPatrol(); break;
    case kGoToOrigin:
    // The subject tree decides. It is asked through a temporary CmdUI and must both recognise the
    // command and leave it enabled.
    case kFollowLink: {
      gui::CmdUI ui;
      ui.id = id;
      *enabled = subject && subject->OnUpdateCommand(ui) && ui.enabled;
      break;
    }
    default: break;
  }
}

// The enabled state is not consulted here, so the branches and the methods they call make their
// own checks of panes, list and index. Reservations report success by an entry index above 0, and
// only then is the new entry shown.
void CSplitterFrame::RunBrowserCommand(UINT id) {
  CNifDoc* doc = Document();
  if (!doc) return;
  switch (id) {
    case kComment: ReservePostOrComment(true); break;
    case kPost: ReservePostOrComment(false); break;
    case kNewMail: ReserveMail(true, false, {}); break;
    case kReplyMail: ReserveMail(false, false, {}); break;
    case kNewBinaryMail: ReserveMail(true, true, {}); break;
    case kReplyBinaryMail: ReserveMail(false, true, {}); break;
    // Forwards the entry at the two tree carets, not necessarily the one in the message pane, in
    // line with how the command is enabled.
    case kForward: {
      auto* place = PlaceOf(place_);
      auto* subject = SubjectOf(subject_);
      if (!place || !subject) return;
      const int index = doc->ReserveForwardMail(place->GetCaretPlace(), subject->GetCaretIndex());
      if (index > 0) ShowNewEntry(kOutgoingMailPlace, index, true);
      break;
    }
    case kNewTemplate: {
      const int index = doc->NewTemplate();
      if (index <= 0) return;
      ShowNewEntry(kTemplatePlace, index, true);
      // Asks the main frame to open the properties of the new template. The request comes after
      // ShowNewEntry because it names no entry, only the document.
      qv::MainFrameChannel().post(
          qv::PostedMessage(WM_COMMAND, doc->GetDocumentSerial(), qv::IntArgs{kItemProperties, 0}));
      break;
    }
    // The plain step has no place filter and no question, so it passes from one place into the
    // next silently. The direction is copied into the function object, which keeps it independent
    // of the local walk.
    case kNext:
    case kPrev: {
      EntryWalk w;
      w.forward = id == kNext;
      w.find = [fwd = w.forward](CSubView& s, int from) {
        return fwd ? s.NextEntry(from, false, false) : s.PrevEntry(from, false);
      };
      w.failEvent = w.forward ? kIdsNoneBelow : kIdsNoneAbove;
      Walk(w);
      break;
    }
    // There is no step back to an unread entry, so the backward case is always about new ones.
    // Going forward, the two flags of NextEntry are opposites: true, false for unread and false,
    // true for new.
    case kNextUnread:
    case kNextNew:
    case kPrevNew: {
      const bool unread = id == kNextUnread;
      EntryWalk w;
      w.forward = id != kPrevNew;
      w.predicate = unread ? 1 : 2;
      w.placeHas = [doc, unread](int p) { return (unread ? doc->PlaceHasUnread(p) : doc->IsPlaceNew(p)) != FALSE; };
      w.find = [unread, fwd = w.forward](CSubView& s, int from) {
        if (!fwd) return s.PrevEntry(from, true);
        return s.NextEntry(from, unread, !unread);
      };
      w.confirm = unread ? kIdsAskUnreadPlace : kIdsAskNewPlace;
      w.confirmOption = unread ? &doc->m_bAskBeforeNextUnreadPlace : &doc->m_bAskBeforeNextNewPlace;
      // Only the unread walk starts again from the root; the walks to new entries end at the last
      // place in their direction.
      w.wrapToRoot = unread;
      w.failEvent = unread ? kIdsNoUnreadAnywhere : (w.forward ? kIdsNoNewBelow : kIdsNoNewAbove);
      Walk(w);
      break;
    }
    // Going forward, places without a marked or outgoing entry are skipped by a quick test on the
    // document. Going back there is no such test, and the entries of each place reached are
    // searched. The question before leaving a place follows the same option as the walk to new
    // entries.
    case kNextMarked:
    case kPrevMarked:
    case kNextComposing:
    case kPrevComposing: {
      const bool marked = id == kNextMarked || id == kPrevMarked;
      EntryWalk w;
      w.forward = id == kNextMarked || id == kNextComposing;
      w.predicate = marked ? 3 : 4;
      if (w.forward)
        w.placeHas = [doc, marked](int p) {
          return (marked ? doc->PlaceHasMarked(p) : doc->PlaceHasOutgoing(p)) != FALSE;
        };
      w.find = [marked, fwd = w.forward](CSubView& s, int from) {
        if (marked) return fwd ? s.NextMarked(from) : s.PrevMarked(from);
        return fwd ? s.NextComposing(from) : s.PrevComposing(from);
      };
      w.confirm = marked ? kIdsAskMarkedPlace : kIdsAskComposingPlace;
      w.confirmOption = &doc->m_bAskBeforeNextNewPlace;
      w.failEvent = w.forward ? kIdsNoneBelow : kIdsNoneAbove;
      Walk(w);
      break;
    }
    case kNextReserved:
    case kPrevReserved: WalkReservedPlace(id == kNextReserved); break;
    case kSpace:
    case kShiftSpace:
    case kZ: ReadingKey(id); break;
    case kRootPlace:
      if (auto* place = PlaceOf(place_)) place->SelectPlace(0);
      break;
    case kFind: OpenFindDialog(); break;
    // The command decides the direction, whatever the dialog last stored; the text and the case
    // setting come from the shared state.
    case kFindNext:
    case kFindPrev: {
      const CFindState& state = CFindState::Instance();
      if (state.text.empty() || isMinimized() || window()->isMinimized()) return;
      FindInBrowser(state.text, id == kFindNext, state.matchCase);
      break;
    }
    case kMark:
      if (!list_ || currentIndex_ <= 0 || currentIndex_ >= list_->GetCount()) return;
      list_->ToggleMark(currentIndex_);
      // The other views of the document learn of the changed mark through this hint; toggling it
      // in the list alone is not enough to tell them.
      doc->UpdateAllViews(HINT_ENTRY_STATE, CEntryHint{list_->m_pPlace, currentIndex_, FALSE});
      break;
    case kSortRegistration:
    case kSortNumber:
    case kSortTitle:
    case kSortId:
    case kSortHandle:
    case kSortDate:
    case kSortReverse:
    case kShowHandle:
    case kShowNumber:
    case kShowDate:
    case kShowSize:
    case kShowRefCount:
    case kCommentTree: ToggleSubjectOption(id); break;
    case kPlaceRegistration:
    case kPlaceTitle:
    case kPlaceId:
    case kPlaceNumbersFirst:
    case kPlaceMailFirst:
    case kPlaceShowNumber:
    case kPlaceShowId: ChangePlaceOption(id); break;
    case kJump: RunJumpSheet(false); break;
    case kDownload: RunJumpSheet(true); break;
    case kImport: ImportLogHere(*doc, treeIndex_); break;
    case kFavorite: AddFavorite(); break;
    case kAddressBook: AddToAddressBook(); break;
    // The sheet gets the place at the tree caret and the text selected in the message pane, or an
    // empty text when that pane is missing.
    case kQuery: {
      auto* place = PlaceOf(place_);
      auto* message = MessageOf(message_);
      doc->RunQuerySheet(place ? place->GetCaretPlace() : treeIndex_,
                         message ? message->GetSelectionText() : std::string());
      break;
    }
    case kGoToOrigin:
    case kFollowLink:
      if (auto* subject = SubjectOf(subject_)) subject->OnCommand(id);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Reservations

CItemArray* CSplitterFrame::EnsureList() {
  if (list_ || !Document() || treeIndex_ < 0) return list_;
  CItemArray* list = Document()->OpenOrCreatePlaceListAt(treeIndex_);
  if (!list) return nullptr;
  // The frame's list now; whoever shows the next place lets go of it.
  SetCurrentPlace(placeId_, placeKind_, placeNumber_, list, treeIndex_);
  return list_;
}

// Returns the frame that really shows the entry and never null. Callers must go on with that
// frame, since it may be a new browser. If the option keeps the browser, or no further one can be
// opened or made, it is this frame.
CSplitterFrame* CSplitterFrame::ShowNewEntry(int treeIndex, int entry, bool activatePane) {
  CSplitterFrame* target = this;
  CNifDoc* doc = Document();
  if (doc && !doc->m_bPostKeepsBrowser) {
    CQuorvelApp* app = CQuorvelApp::Instance();
    CMainFrame* main = app ? app->MainFrame() : nullptr;
    if (main && main->Children().CanOpenBrowser()) {
      // Saved before the new browser is made, while this frame still shows the place and entry the
      // user was at.
      SaveFrameState();
      if (CSplitterFrame* made = main->Children().NewBrowser()) target = made;
    }
  }
  target->SelectPlaceAndEntry(treeIndex, entry);
  if (activatePane) target->ActivatePane(kMessagePane);
  return target;
}

// Works in a fixed order: copy the quotation, reserve, show, insert. ShowNewEntry may replace the
// message in this very frame, so the quotation has to be taken first.
void CSplitterFrame::ReservePostOrComment(bool comment) {
  CNifDoc* doc = Document();
  auto* place = PlaceOf(place_);
  if (!doc || !place) return;
  const int caret = place->GetCaretPlace();
  if (caret < 0) return;
  const int startLine = doc->GetPlaceKind(caret) == KIND_HOME_PARTY ? 1 : 3;
  std::optional<std::string> quote;
  // A comment needs a shown entry and therefore an existing list, while a plain post can go into a
  // place that has no list yet and has one made by EnsureList. An entry without lines gives no
  // quotation but can still be commented on.
  if (comment) {
    if (!list_ || currentIndex_ <= 0) return;
    if (list_->GetLineCount(currentIndex_) >= 1)
      if (auto* message = MessageOf(message_)) quote = message->CopyQuotedText(startLine);
  } else if (!EnsureList()) {
    return;
  }
  int templateNumber = 0;
  // Source index 0 marks a post that answers no entry. The number of the template used comes back
  // through the last argument and decides whether the quotation goes in.
  const int index = doc->ReservePost(list_, comment ? currentIndex_ : 0, caret, &templateNumber);
  if (index <= 0) return;
  InsertQuotation(*ShowNewEntry(caret, index, true), quote, templateNumber);
}

// Takes one of three ways: a new mail, a reply to a received mail, or a reply to the author of
// another entry. When a reply is asked for but a destination is given, or no author can be found,
// it ends as a new mail with whatever destination there is. Quotations are taken before the new
// entry is shown.
void CSplitterFrame::ReserveMail(bool newMail, bool binary, const std::string& destination) {
  CNifDoc* doc = Document();
  if (!doc) return;
  auto* place = PlaceOf(place_);
  auto* subject = SubjectOf(subject_);
  // The source is the entry at the tree carets, with the shown place and entry as substitutes when
  // a pane is missing.
  const int caret = place ? place->GetCaretPlace() : treeIndex_;
  const int entry = subject ? subject->GetCaretIndex() : currentIndex_;
  int index = -1;
  int templateNumber = 0;
  std::optional<std::string> quote;
  auto* message = MessageOf(message_);
  if (newMail) {
    CNifDoc::NewMailRequest request;
    request.binary = binary ? TRUE : FALSE;
    request.destinations = destination;
    request.treeIndex = caret;
    index = doc->ReserveNewMail(request);
  } else {
    const int caretKind = caret >= 0 ? doc->GetPlaceKind(caret) : -100;
    CItemArray* list = list_;
    // The range is tested before the list is read; outside it the kind and the line count are 0,
    // which later rules out a quotation.
    const int kind = list && entry > 0 && entry < list->GetCount() ? list->GetKind(entry) : 0;
    const int lines = list && entry > 0 && entry < list->GetCount() ? list->GetLineCount(entry) : 0;
    const bool quoteOption = doc->m_bDefaultTemplateQuote != FALSE;
    bool made = false;
    // Both the place and the entry must be received mail, and a given destination always takes the
    // other way below.
    if (destination.empty() && (caretKind == KIND_RECEIVED_MAIL_PLACE || caretKind == KIND_MAIL_FOLDER) && entry > 0 &&
        kind == KIND_RECEIVED_MAIL) {
      // A reply to a received mail: quoted from line 3 when it has 4 lines or more.
      CNifDoc::ReplyMailRequest request;
      request.binary = binary ? TRUE : FALSE;
      request.sourceTreeIndex = caret;
      request.sourceIndex = entry;
      request.toPoster = FALSE;
      request.templateOut = &templateNumber;
      if (!binary && quoteOption && lines >= 4 && message) quote = message->CopyQuotedText(3);
      index = doc->ReserveReplyMail(request);
      made = true;
    }
    if (!made) {
      std::string to = destination;
      std::string title;
      bool toAuthor = false;
      if (to.empty() && entry > 0 && list) {
        // For kind -27 the address is taken from the entry's file path field, and nothing is
        // quoted. The other kinds use the poster's user ID. An empty field leaves toAuthor false.
        if (kind == -27 && !list->GetFilePath(entry).empty()) {
          to = list->GetFilePath(entry);
          title = "RE:" + list->GetTitle(entry);
          toAuthor = true;
        } else if (((kind >= -10 && kind <= -7) || kind == KIND_MESSAGE) && !list->GetUserID(entry).empty()) {
          to = list->GetUserID(entry);
          title = "RE:" + list->GetTitle(entry);
          toAuthor = true;
          const bool homeParty = list->m_pPlace && list->m_pPlace->m_nKind == KIND_HOME_PARTY;
          if (!binary && quoteOption && lines >= 2 && message) quote = message->CopyQuotedText(homeParty ? 1 : 3);
        }
      }
      // With an author found, the reply request names the source entry as well as the address;
      // otherwise a new mail is made, which carries no link to a source entry.
      if (toAuthor) {
        CNifDoc::ReplyMailRequest request;
        request.binary = binary ? TRUE : FALSE;
        request.sourceTreeIndex = caret;
        request.sourceIndex = entry;
        request.toPoster = TRUE;
        request.destinations = to;
        request.templateOut = &templateNumber;
        index = doc->ReserveReplyMail(request);
      } else {
        CNifDoc::NewMailRequest request;
        request.binary = binary ? TRUE : FALSE;
        request.destinations = to;
        request.title = title;
        request.treeIndex = caret;
        index = doc->ReserveNewMail(request);
      }
    }
  }
  if (index <= 0) return;
  // Binary mail leaves the message pane inactive, as there is no text to type in it, and skips the
  // quotation.
  CSplitterFrame* shown = ShowNewEntry(kOutgoingMailPlace, index, !binary);
  if (!binary) InsertQuotation(*shown, quote, templateNumber);
}

// ---------------------------------------------------------------------------
// Walks

bool CSplitterFrame::Walk(const EntryWalk& walk) {
  CNifDoc* doc = Document();
  auto* place = PlaceOf(place_);
  auto* subject = SubjectOf(subject_);
  if (!doc || !place || !subject) return false;
  qv::WaitCursor wait;
  // The unread and new walks keep the root from expanding while they run; for the others a null
  // view leaves the setting alone.
  const ExpandRootOff expandRoot(walk.predicate == 1 || walk.predicate == 2 ? subject : nullptr);
  // The starting point, kept so that a failed walk can put the user back where it began.
  const int place0 = place->GetCaretPlace();
  const int entry0 = currentIndex_;
  bool wrapped = false;
  // Moves to the next suitable place. When there is none and the walk may wrap, it logs the event,
  // goes to the root and tries once more. The wrapped flag bounds this to one restart; without it
  // a walk that finds nothing would circle for ever.
  auto nextPlace = [&]() {
    if (walk.forward ? place->NextPlace(walk.predicate) : place->PrevPlace(walk.predicate)) return true;
    if (!walk.wrapToRoot || wrapped) return false;
    wrapped = true;
    doc->AddEvent(kIdsNoUnreadBelow);
    place->SelectPlace(0);
    return place->NextPlace(walk.predicate);
  };
  auto fail = [&]() {
    Fail(doc, walk.failEvent);
    // An index of -1 means no entry was shown and becomes 0 for the selection.
    SelectPlaceAndEntry(place0, entry0 < 0 ? 0 : entry0);
    return false;
  };
  // A place without a list has nothing to search, so the walk first moves to one that has a list.
  // No question is asked for these moves.
  while (!list_)
    if (!nextPlace()) return fail();
  int from = currentIndex_;
  for (;;) {
    const int caret = place->GetCaretPlace();
    // The place test comes first because it can spare a search through the entries. It is also
    // false for a place whose list is missing.
    const bool worth = list_ && (!walk.placeHas || walk.placeHas(caret));
    if (worth && walk.find(*subject, from)) return true;
    if (walk.confirm && walk.confirmOption && *walk.confirmOption && !Ask(walk.confirm, MB_ICONINFORMATION))
      return false;  // declined: the caret stays where the search stopped
    if (!nextPlace()) return fail();
    // The old index belongs to the list just left; in the new place the search starts afresh.
    from = 0;
  }
}

// Looks for a place rather than an entry, so it needs no loop over entries: predicate 5 finds the
// place and the subject tree picks the entry to show. A missing subject tree still counts as
// success. On failure the starting place and entry come back.
bool CSplitterFrame::WalkReservedPlace(bool forward) {
  CNifDoc* doc = Document();
  auto* place = PlaceOf(place_);
  auto* subject = SubjectOf(subject_);
  if (!doc || !place) return false;
  qv::WaitCursor wait;
  const int place0 = place->GetCaretPlace();
  const int entry0 = currentIndex_;
  if (forward ? place->NextPlace(5) : place->PrevPlace(5)) {
    if (subject) subject->ShowFirstUnreadOrLast();
    return true;
  }
  Fail(doc, forward ? kIdsNoneBelow : kIdsNoneAbove);
  SelectPlaceAndEntry(place0, entry0 < 0 ? 0 : entry0);
  return false;
}

// ---------------------------------------------------------------------------
// Reading keys

void CSplitterFrame::ReadingKey(UINT id) {
  auto* message = MessageOf(message_);
  if (id == kShiftSpace) {
    if (message && message->Mode() == 1 && message->TryScrollPage(true)) return;
    if (GoBack()) {
      // The pane is looked up again after the move. The earlier entry opens at its end, so further
      // presses go on upward through it.
      if (auto* now = MessageOf(message_)) now->ScrollToBottom();
    } else {
      qv::Ui().MessageBeep(0);
    }
    return;
  }
  // Only a pane in mode 1 with lines is scrolled; any other goes straight on to the next entry.
  if (message && message->Mode() == 1 && message->GetLineCount() > 0 && message->TryScrollPage(false)) return;
  // Space goes on to the next unread entry and the Z command to the next new one.
  RunBrowserCommand(id == kSpace ? kNextUnread : kNextNew);
}

// False leaves the key to the caller, which happens only for Ctrl and Shift together: flags 12
// gives false, 8 the root place, 4 Shift+Space and 0 plain Space. Other bits are ignored.
bool CSplitterFrame::OnSpaceKey(UINT flags) {
  const bool shift = (flags & 4) != 0;
  const bool ctrl = (flags & 8) != 0;
  if (ctrl && shift) return false;
  OnCommand(ctrl ? kRootPlace : shift ? kShiftSpace : kSpace);
  return true;
}

// ---------------------------------------------------------------------------
// Find

void CSplitterFrame::OpenFindDialog() {
  if (isMinimized() || window()->isMinimized()) return;
  CFindState& state = CFindState::Instance();
  auto* message = MessageOf(message_);
  // Text selected in the message pane is passed on as the dialog opens.
  const std::string selection = message ? message->GetSelectionText() : std::string();
  CFindDialog* dialog = state.Open(window(), selection);
  // The dialog keeps this callback and may outlive the frame. The guarded pointer turns null when
  // the frame is destroyed, where a plain one would dangle.
  QPointer<CSplitterFrame> self(this);
  dialog->onFindNext = [self](const std::string& text, bool down, bool matchCase) {
    // The search is stored before it runs, so that find next and find previous can repeat it. If
    // the state does not accept it, nothing is searched.
    if (!CFindState::Instance().Store(text, down, matchCase)) return;
    // The browser that is active now does the search; else the one that opened the dialog.
    CSplitterFrame* target = self;
    CQuorvelApp* app = CQuorvelApp::Instance();
    if (CMainFrame* main = app ? app->MainFrame() : nullptr)
      if (CSplitterFrame* active = main->Children().ActiveBrowser()) target = active;
    if (target) target->FindInBrowser(text, down, matchCase);
  };
}

// Tries the rest of the shown message first, then the other entries of the place, then further
// places with a question before each. Entries are only tested for a match here; the exact spot is
// found by the message pane once the entry is shown.
void CSplitterFrame::FindInBrowser(const std::string& text, bool down, bool matchCase) {
  CNifDoc* doc = Document();
  auto* place = PlaceOf(place_);
  auto* subject = SubjectOf(subject_);
  if (!doc || !place || !subject || text.empty() || isMinimized() || window()->isMinimized()) return;
  if (auto* message = MessageOf(message_))
    if (list_ && currentIndex_ > 0 && message->FindText(text, down, matchCase)) return;
  qv::WaitCursor wait;
  const CNifDoc::QueryCriteria criteria(text, matchCase);
  const int place0 = place->GetCaretPlace();
  const int entry0 = currentIndex_;
  // Predicate 0 is the one the plain next and previous walks use, so no condition is put on the
  // places.
  auto step = [&] { return down ? place->NextPlace(0) : place->PrevPlace(0); };
  bool found = false;
  // Without a list there is nothing to search here, so the first place with one is sought before
  // the loop reads the current index.
  bool ok = list_ != nullptr || step();
  int from = currentIndex_;
  bool first = true;
  while (ok) {
    // Searching upward with no entry shown, nothing lies above the start in the first place, so it
    // is passed over. Later places also begin with from at 0 but are searched, which is why the
    // first flag is needed.
    if (list_ && !(first && !down && from <= 0)) {
      for (int i = down ? subject->NextVisibleIndex(from) : subject->PrevVisibleIndex(from); i > 0;
           i = down ? subject->NextVisibleIndex(i) : subject->PrevVisibleIndex(i)) {
        // Stepping by visible index follows the order of the subject tree, so hits come in the
        // order the user sees.
        if (doc->MatchMessage(list_, i, criteria)) {
          found = subject->SelectEntry(i);
          break;
        }
      }
    }
    if (found) break;
    first = false;
    // Declining leaves the user in the place reached so far, with no report that the text was not
    // found.
    if (!Ask(kIdsAskNextPlace, MB_ICONEXCLAMATION)) return;
    ok = step();
    from = 0;
  }
  auto* message = MessageOf(message_);
  if (found) {
    if (message) {
      // An upward search has to start at the end of the newly shown message, or it would miss the
      // occurrences below the top.
      if (!down) message->ScrollToBottom();
      message->FindText(text, down, matchCase);
    }
    return;
  }
  // The places were really changed while searching, so the start is shown again before the failure
  // is reported.
  SelectPlaceAndEntry(place0, entry0 < 0 ? 0 : entry0);
  // The message pane does its own reporting; without one, the event and the beep take its place.
  if (message) {
    message->ReportNotFound(text);
  } else {
    doc->AddEventFormatted(kIdsNotFound, text);
    qv::Ui().MessageBeep(0);
  }
}

// ---------------------------------------------------------------------------
// Display options

void CSplitterFrame::ToggleSubjectOption(UINT id) {
  auto* subject = SubjectOf(subject_);
  if (!subject) return;
  SubjectOptions o = subject->Options();
  switch (id) {
    case kSortReverse: o.reverse = !o.reverse; break;
    case kShowHandle: o.showHandle = !o.showHandle; break;
    case kShowNumber: o.showNumber = !o.showNumber; break;
    case kShowDate: o.showDate = !o.showDate; break;
    case kShowSize: o.showSize = !o.showSize; break;
    case kShowRefCount: o.showRefCount = !o.showRefCount; break;
    case kCommentTree:
      o.commentTree = !o.commentTree;
      // Only a list with comment trees looks different.
      if (!list_ || !list_->IsConferencePlace()) {
        // Stores the setting in the model without going through the view's SetOptions, and it
        // holds for the next list that does have comment trees.
        subject->Model().SetOptions(o);
        return;
      }
      break;
    // What remains are the sort keys, which replace each other instead of toggling.
    default: o.sortKey = SubjectSortKey(id); break;
  }
  subject->SetOptions(o);
}

void CSplitterFrame::ChangePlaceOption(UINT id) {
  auto* place = PlaceOf(place_);
  if (!place) return;
  PlaceOrder order = place->Order();
  bool number = place->ShowsNumber();
  bool shortName = place->ShowsId();
  switch (id) {
    case kPlaceNumbersFirst: order.numbersFirst = !order.numbersFirst; break;
    case kPlaceMailFirst: order.mailFirst = !order.mailFirst; break;
    case kPlaceShowNumber: number = !number; break;
    case kPlaceShowId: shortName = !shortName; break;
    // Registration, title and id order exclude one another; the value is the same id distance that
    // BrowserCommandState compares with.
    default: order.order = static_cast<int>(id - kPlaceRegistration); break;
  }
  place->SetOptions(order, number, shortName);
}

// ---------------------------------------------------------------------------
// Jump and download reservation

void CSplitterFrame::RunJumpSheet(bool library) {
  auto* place = PlaceOf(place_);
  if (!place || !Document()) return;
  CJumpSheet sheet(gui::FromCp932(qv::LoadString(library ? kIdsDownloadSheet : kIdsJumpSheet)), this);
  CJumpNumber& page = sheet.Page();
  page.m_bLibrary = library;
  if (library) {
    // A library folder is not itself a room, so 0 is proposed there; in a library it is the
    // library's own number.
    page.m_nRoom = placeKind_ == KIND_LIBRARY_FOLDER ? 0 : placeNumber_;
    page.m_nNumber = 1;
  } else {
    page.m_nRoom = placeNumber_;
    const CItem* entry = currentIndex_ > 0 ? GetCurrentItem() : nullptr;
    page.m_nNumber = entry ? list_->GetNumber(currentIndex_) : 0;
  }
  if (sheet.DoModal() != QDialog::Accepted) return;
  // A number of 0 or less ends the command quietly, before the place tree is moved.
  if (page.m_nNumber <= 0 || !place->GoToForumRoom(page.m_nRoom, library)) return;
  if (library) ReserveDownload(page.m_nNumber);
  else JumpToNumber(page.m_nNumber);
}

// FindByNumber turns the entry's number into an index in the current list. A number that is not
// there, or an entry the subject tree cannot select, gives the beep and the event.
bool CSplitterFrame::JumpToNumber(int number) {
  auto* subject = SubjectOf(subject_);
  const int index = list_ && number > 0 ? list_->FindByNumber(number) : -1;
  if (index > 0 && subject && subject->SelectEntry(index)) return true;
  Fail(Document(), kIdsNumberNotFound);
  return false;
}

// An entry already in the list just gets the download reservation. For an unknown number a new
// entry is added to carry it, with a standard title and the current time.
void CSplitterFrame::ReserveDownload(int number) {
  CNifDoc* doc = Document();
  auto* subject = SubjectOf(subject_);
  // A library that was never opened has no list yet, so EnsureList makes one before the number is
  // looked up.
  if (!doc || number <= 0 || !EnsureList() || !list_->m_pPlace) return;
  CItemArray* list = list_;
  const int placeUid = list->m_pPlace->m_nUniqueId;
  const int known = list->FindByNumber(number);
  if (known > 0 && subject && subject->SelectEntry(known)) {
    list->SetReservation(known, ENTRY_RSV_DOWNLOAD);
    // The message identifies the entry by the unique ids of place and entry as well as by its
    // index.
    qv::MainFrameChannel().post(qv::PostedMessage(WM_ENTRY_STATE_CHANGED, doc->GetDocumentSerial(),
                                                  qv::EntryRef{placeUid, known, list->GetUniqueId(known)}));
    return;
  }
  CItem item;
  item.m_nNumber = number;
  item.m_nKind = KIND_LIB_BINARY;
  item.m_nReserve = ENTRY_RSV_DOWNLOAD;
  item.m_time = GetLocalFileTimeNow();
  item.SetTitle(qv::LoadString(kIdsDownloadTitle).c_str());
  item.m_nPatrol = doc->GetPatrolCounter();
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_pList = list;
  // An empty list has no entry 0 to refer to, so the record then carries -1.
  rec.m_nIndex = list->GetCount() > 0 ? 0 : -1;
  // The mask names the six fields filled in above. A field set on the item needs its flag here as
  // well.
  rec.m_dwMask =
      ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_PATROL;
  const int index = list->AppendItem(&rec);
  if (index < 0) return;
  // The new entry is announced before it is selected below, so that the views know of it by then.
  // This goes out with send, unlike the posted state change above.
  qv::MainFrameChannel().send(qv::PostedMessage(WM_ENTRY_ADDED, doc->GetDocumentSerial(),
                                                qv::EntryRef{placeUid, index, list->GetUniqueId(index)}));
  if (subject) subject->SelectEntry(index);
}

// ---------------------------------------------------------------------------
// Favourites and the address book

void CSplitterFrame::AddFavorite() {
  CNifDoc* doc = Document();
  auto* place = PlaceOf(place_);
  if (!doc || !place) return;
  const int caret = place->GetCaretPlace();
  // Favourites are looked for directly under the root, index 0; without such a place the command
  // ends before the dialog opens.
  const int favorites = doc->GetPlaceTree().FindChildOfKind(0, KIND_FAVORITES);
  if (caret < 0 || favorites < 0) return;
  CAddFavoriteDialog dialog(this);
  dialog.m_strTitle = place->GetCaretTitle();
  if (dialog.DoModal() != QDialog::Accepted) return;
  // The store keeps CP932 text. A title that cannot be converted is refused and no shortcut is
  // made.
  const std::optional<std::string> title = gui::ToCp932OrRefuse(dialog.m_strTitle);
  if (!title) return;
  const int index = doc->InsertPlaceShortcut(favorites, caret, title->c_str());
  // A negative index means nothing was inserted, so the views are told only of a real addition.
  if (index >= 0) doc->UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{index});
}

// Takes the subject tree's caret entry, or the shown one without that tree. Name and user ID must
// both hold something after trimming; otherwise nothing happens and the address book stays closed.
void CSplitterFrame::AddToAddressBook() {
  auto* subject = SubjectOf(subject_);
  const int entry = subject ? subject->GetCaretIndex() : currentIndex_;
  if (!list_ || entry <= 0 || entry >= list_->GetCount()) return;
  const std::string name = Trim(list_->GetName(entry));
  if (name.empty()) return;
  const std::string id = Trim(list_->GetUserID(entry));
  if (id.empty()) return;
  CQuorvelApp* app = CQuorvelApp::Instance();
  CMainFrame* main = app ? app->MainFrame() : nullptr;
  if (!main) return;
  main->ShowAddressBook();
  // The window is tested again after the call to show it, as the entry can only be added to an
  // address book that is open.
  if (main->AddressBookWindow()) main->AddToAddressBook(name, id, std::string());
}
