/*
 * Shows what the frame has to display, according to mode_: nothing (0), a message read line by
 * line from the frame (1) or an editable composition (2). ResetContent chooses the mode, and
 * caret, link, menu and key code branch on it. In mode 2 the display caret is paired with the text
 * position textPos_, and changes of the composition come back through OnHint as repaints. Links
 * are not stored per line: GetLinkAt scans the line's text again for a pointer move, a click or a
 * menu update, and FollowLink acts on the result.
 */
#include "textview/gui/MsgView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "textview/gui/BrowserLauncher.h"
#include "textview/gui/TextDragDrop.h"

using TextPos = qvtext::TextPos;

namespace {

std::function<void(QMenu&)>& MenuHook() {
  static std::function<void(QMenu&)> hook;
  return hook;
}

QColor& PenColor() {
  static QColor pen;
  return pen;
}

QCursor& Hand() {
  // Built on first use, because a QCursor needs the GUI application to exist.
  static QCursor hand(Qt::PointingHandCursor);
  return hand;
}

// The link cursor (resource 5001) from the program's images folder.
QCursor MakeHandCursor() {
  QPixmap image(QCoreApplication::applicationDirPath() + QStringLiteral("/images/link-hand.png"));
  // A missing or unreadable image falls back to the platform's hand.
  if (image.isNull()) return QCursor(Qt::PointingHandCursor);
  return QCursor(image, 6, 1);  // the tip of the finger
}

// A command and the string resource of its menu label.
struct MenuEntry {
  UINT command;
  UINT text;
};
constexpr UINT kTextZoom = 67201, kTextCopy = 67202, kTextCopyQuoted = 67203, kTextCopyLink = 67204,
               kTextFollowLink = 67205, kTextProperties = 67206, kTextUndo = 67207, kTextRedo = 67208, kTextCut = 67209,
               kTextPaste = 67210, kTextAddAttachment = 67211, kTextInsertField = 67212;

// Any number other than the template and composing ones gives the reading menu. The tables are
// static, so the returned reference stays valid.
const std::vector<MenuEntry>& MenuItems(int number) {
  static const std::vector<MenuEntry> reading = {
      {ID_VIEW_ZOOM, kTextZoom},     {ID_TEXT_COPY, kTextCopy},         {ID_TEXT_COPY_QUOTED, kTextCopyQuoted},
      {ID_COPY_LINK, kTextCopyLink}, {ID_FOLLOW_LINK, kTextFollowLink}, {ID_ITEM_PROPERTIES, kTextProperties}};
  static const std::vector<MenuEntry> composing = {{ID_VIEW_ZOOM, kTextZoom},
                                                   {ID_EDIT_UNDO, kTextUndo},
                                                   {ID_EDIT_REDO, kTextRedo},
                                                   {ID_EDIT_CUT, kTextCut},
                                                   {ID_TEXT_COPY, kTextCopy},
                                                   {ID_EDIT_PASTE, kTextPaste},
                                                   {ID_TEXT_COPY_QUOTED, kTextCopyQuoted},
                                                   {ID_COPY_LINK, kTextCopyLink},
                                                   {ID_FOLLOW_LINK, kTextFollowLink},
                                                   {ID_ADD_ATTACHMENT, kTextAddAttachment},
                                                   {ID_ITEM_PROPERTIES, kTextProperties}};
  static const std::vector<MenuEntry> editingTemplate = {{ID_VIEW_ZOOM, kTextZoom},
                                                         {ID_EDIT_UNDO, kTextUndo},
                                                         {ID_EDIT_REDO, kTextRedo},
                                                         {ID_EDIT_CUT, kTextCut},
                                                         {ID_TEXT_COPY, kTextCopy},
                                                         {ID_EDIT_PASTE, kTextPaste},
                                                         {ID_TEXT_COPY_QUOTED, kTextCopyQuoted},
                                                         {ID_INSERT_FIELD, kTextInsertField},
                                                         {ID_ITEM_PROPERTIES, kTextProperties}};
  return number == kMenuTemplate ? editingTemplate : number == kMenuComposing ? composing : reading;
}

// Tells MoveCaret which commands go to the composition's vertical move, which takes the display
// cell and page size as well as the text position.
bool IsVerticalCommand(UINT command) {
  switch (command) {
    case ID_CARET_DOWN:
    case ID_CARET_UP:
    case ID_CARET_PAGE_DOWN:
    case ID_CARET_PAGE_UP:
    case ID_CARET_TEXT_START:
    case ID_CARET_TEXT_END:
    case ID_SELECT_DOWN:
    case ID_SELECT_UP:
    case ID_SELECT_PAGE_DOWN:
    case ID_SELECT_PAGE_UP:
    case ID_SELECT_TEXT_START:
    case ID_SELECT_TEXT_END: return true;
    default: return false;
  }
}

// Relies on the select commands having consecutive ids from ID_SELECT_RIGHT to ID_SELECT_TEXT_END;
// an id placed between them would count as extending.
bool IsExtendingCommand(UINT command) { return command >= ID_SELECT_RIGHT && command <= ID_SELECT_TEXT_END; }

// The commands after which the caret goes to a selection's start in mode 2.
bool GoesToStart(UINT command) {
  return command == ID_CARET_UP || command == ID_CARET_LEFT || command == ID_CARET_PAGE_UP ||
         command == ID_CARET_HOME || command == ID_CARET_TEXT_START;
}

}  // namespace

CMsgView::CMsgView(MsgPaneFrame& frame, CNifDoc* doc, QWidget* parent) : CTextView(parent), frame_(frame) {
  static int lastTag = 0;
  // Tags start at 1 and differ from pane to pane, so that a HINT_REPAINT_VIEW can address this
  // pane alone.
  viewTag_ = ++lastTag;
  SetDocument(doc);
  setMouseTracking(true);
  // Without tracking, moves arrive only while a button is held, and the link cursor and status
  // text would not follow the pointer.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  SetScrollWidth(0);
  ApplyBackground();
  ApplyInputMethod();
  InitDragDrop();
}

CMsgView::~CMsgView() {
  // The composition can outlive the pane and must not keep a pointer to it.
  if (composition_) composition_->DetachWindow(this);
}

void CMsgView::InitStatics() {
  PenColor() = QColor(0, 128, 255);
  Hand() = MakeHandCursor();
}
// The accessors stay usable afterwards: the pen becomes an invalid colour and the hand the
// platform's own.
void CMsgView::FreeStatics() {
  LastTyped() = nullptr;
  PenColor() = QColor();
  Hand() = QCursor(Qt::PointingHandCursor);
}
const QCursor& CMsgView::HandCursor() { return Hand(); }
QColor CMsgView::ComposingPen() { return PenColor(); }

void CMsgView::SetMenuHook(std::function<void(QMenu&)> hook) { MenuHook() = std::move(hook); }

// ---------------------------------------------------------------------------
// Content

void CMsgView::AttachComposition(ComposedDocument* composition) {
  // A composition that is not a CComDoc gives null here, which detaches the current one and leaves
  // the pane without any.
  auto* doc = dynamic_cast<CComDoc*>(composition);
  // Attaching the same document again does nothing, so ResetContent can call this on each load
  // without registering the window twice.
  if (doc == composition_) return;
  if (composition_) composition_->DetachWindow(this);
  composition_ = doc;
  if (composition_) composition_->AttachWindow(this);
}

void CMsgView::DetachComposition() {
  // A pre-edit typed for the composition that goes is dropped with it.
  if (!imePreedit_.isEmpty()) {
    // Cleared before the input method is reset, so that an event sent back during the reset finds
    // no pre-edit held here.
    imePreedit_.clear();
    SetPreedit({}, {});
    QGuiApplication::inputMethod()->reset();
  }
  if (composition_) composition_->DetachWindow(this);
  composition_ = nullptr;
  if (mode_ == 2) {
    // Nothing left to show until the frame loads the next entry.
    mode_ = 0;
    viewport()->update();
  }
}

// The document calls this while it goes away, so the pointer is just dropped, with no
// DetachWindow. A document other than the attached one is ignored.
void CMsgView::OnCompositionClosing(CComDoc* document) {
  if (document != composition_) return;
  composition_ = nullptr;
  if (mode_ == 2) mode_ = 0;
  viewport()->update();
}

void CMsgView::ResetContent(int line) {
  // What the input method holds goes into the composition it was typed for.
  CommitPendingPreedit();
  HideCaret();
  // Read only after the pending pre-edit is committed, since that commit still needs the old mode
  // and composition.
  mode_ = frame_.GetDisplayMode();
  if (mode_ == 2) {
    AttachComposition(frame_.GetComposition());
    editingTemplate_ = frame_.IsEditingTemplate();
    // Without a composition of the right type there is nothing to edit, and the pane shows itself
    // empty.
    if (!composition_) mode_ = 0;
  } else {
    editingTemplate_ = false;
  }
  // GetLineCount itself depends on mode_, so this test has to follow the choice of the mode above.
  // A source without lines is treated as no content.
  if (mode_ != 0 && GetLineCount() <= 0) mode_ = 0;
  ShowCaret();
  SyncCaretHidden();
  ClearSelection();
  rememberedColumn_ = -1;
  // Old positions belong to the previous content. They are reset before ClampPosition, which in
  // mode 2 passes textPos_ on to the frame.
  textPos_ = {};
  caret_ = {};
  SetCaret(ClampPosition({0, line}));
  SetScrollWidth(mode_ == 0 ? 0 : 81);
  UpdateScrollBars();
  ApplyBackground();
  ApplyInputMethod();
  viewport()->update();
  EnsureCaretVisible();
}

void CMsgView::SyncCaretHidden() {
  // Mode 0 holds one extra HideCaret, remembered in caretHeldHidden_. It is taken once and given
  // back once, so repeated calls keep hides and shows in balance.
  const bool hide = mode_ == 0;
  if (hide == caretHeldHidden_) return;
  caretHeldHidden_ = hide;
  if (hide) HideCaret();
  else ShowCaret();
}

void CMsgView::ApplyBackground() {
  QPalette p = viewport()->palette();
  // An empty pane takes the button colour, so it does not look like an empty text.
  p.setColor(QPalette::Window, mode_ == 0 ? palette().color(QPalette::Button) : Statics().back[ATTR_NORMAL]);
  viewport()->setPalette(p);
  viewport()->setAutoFillBackground(true);
}

void CMsgView::ApplyInputMethod() {
  const CNifDoc* doc = GetDocument();
  // With m_bImeControl set, the input method is on only in a composition; without the setting, or
  // without a document, it is on in all modes.
  const bool enabled = !(doc && doc->m_bImeControl) || mode_ == 2;
  setAttribute(Qt::WA_InputMethodEnabled, enabled);
  viewport()->setAttribute(Qt::WA_InputMethodEnabled, enabled);
  // The input method asks the focused widget only. A pane without focus is brought up to date by
  // focusInEvent, which calls this again.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

QVariant CMsgView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return testAttribute(Qt::WA_InputMethodEnabled);
    // No surrounding text, so that a commit never carries a replacement range.
    case Qt::ImSurroundingText:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
    case Qt::ImCurrentSelection: return QString();
    case Qt::ImCursorPosition:
    // Position 0 is the only one that fits the empty surrounding text reported above.
    case Qt::ImAnchorPosition: return 0;
    case Qt::ImCursorRectangle: {
      // Beside the pre-edit's own cursor, so that the candidates open there.
      QRect r = CTextView::inputMethodQuery(query).toRect();
      if (!imePreedit_.isEmpty() && imeCursor_ > 0) {
        QFont font = Statics().normal;
        font.setUnderline(true);
        // Moves the rectangle right by the width of the pre-edit before its cursor, measured in
        // the underlined font: with imeCursor_ 3, by the width of the first three characters.
        r.translate(QFontMetrics(font).horizontalAdvance(imePreedit_.left(imeCursor_)), 0);
      }
      return r;
    }
    default: return CTextView::inputMethodQuery(query);
  }
}

// ---------------------------------------------------------------------------
// Hints

void CMsgView::OnHint(uint32_t hint, const HintObject& object) {
  // The object is a variant, and get_if gives null for another type, so a hint with an unexpected
  // object is ignored.
  switch (hint) {
    case HINT_REDRAW_ALL:
    case HINT_QUERY_HIGHLIGHT:
      UpdateScrollBars();
      viewport()->update();
      break;
    case HINT_COMMIT_EDITS:
      if (mode_ == 2) frame_.StoreCompositionLineCount();
      break;
    case HINT_ENTRY_REPAINT:
      if (const auto* e = std::get_if<CEntryHint>(&object); e && frame_.IsCurrentEntry(e->place, e->index)) {
        UpdateScrollBars();
        viewport()->update();
      }
      break;
    case HINT_REPAINT_VIEW:
      if (const auto* t = std::get_if<HintViewTag>(&object); t && t->tag == viewTag_) {
        update();
        // The text is drawn on the viewport, which update() on the scroll area does not repaint.
        viewport()->update();
      }
      break;
    case HINT_ENTRY_REDISPLAY:
      // Unlike HINT_ENTRY_REPAINT, this has the frame load the message again, so changed content
      // is shown and not just redrawn.
      if (const auto* e = std::get_if<CEntryHint>(&object); e && frame_.IsCurrentEntry(e->place, e->index))
        frame_.LoadMessage(e->index);
      break;
    case HINT_TEXT_CHANGED:
      if (const auto* c = std::get_if<HintComposition>(&object); c && c->hint) OnTextChanged(*c->hint);
      break;
    case HINT_INIT_DROP_TARGET: RegisterDropTarget(); break;
    default: break;
  }
}

void CMsgView::QueueRedraw(int firstRow, int lastRow) {
  // Qt merges the updates of one event-loop turn into one region.
  const int top = CellRect(0, std::max(firstRow, 0)).top();
  // A negative lastRow means down to the bottom of the pane. QRect::bottom() is the last pixel
  // inside, hence + 1: a row from 0 to 15 ends at 16.
  const int bottom = lastRow < 0 ? viewport()->height() : CellRect(0, lastRow).bottom() + 1;
  // Rows wholly above or below the visible part can give an empty or reversed span, which needs no
  // update.
  if (bottom > top) viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

void CMsgView::OnTextChanged(const CComDocHint& hint) {
  if (!composition_ || mode_ != 2) return;
  // For row 10 and count 3, kind 1 redraws rows 10 to 13, kind 4 starts one row earlier at 9 and
  // kind 5 at 8, while kind 2 redraws from 10 to the bottom.
  switch (hint.kind) {
    case 1: QueueRedraw(hint.row, hint.row + hint.count); break;
    case 2: QueueRedraw(hint.row, -1); break;
    case 4: QueueRedraw(hint.row - 1, hint.row + hint.count); break;
    case 5: QueueRedraw(hint.row - 2, hint.row + hint.count); break;
    case 6:
      // The template is cleared first, because the flag read back from the frame next decides
      // which context menu is shown.
      frame_.ClearItemTemplate();
      editingTemplate_ = frame_.IsEditingTemplate();
      UpdateScrollBars();
      viewport()->update();
      break;
    default:
      UpdateScrollBars();
      viewport()->update();
      break;
  }
}

// ---------------------------------------------------------------------------
// The text view's operations

std::string CMsgView::GetLine(int line) const { return mode_ == 0 ? std::string() : frame_.GetLine(line); }

int CMsgView::GetLineCount() const {
  // Rows of a composition are counted by the document itself, so the count follows each edit
  // without going through the frame.
  if (mode_ == 2) return composition_ ? composition_->GetRowCount() : 0;
  return mode_ == 1 ? frame_.GetLineCount() : 0;
}

TextPos CMsgView::MoveCaret(TextPos caret, int pageColumns, int pageLines, UINT command) {
  if (mode_ == 0) return {0, 0};
  if (mode_ == 2) {
    if (!composition_) return {0, 0};
    // The moves below start from the text position, so it is first checked against the caret's
    // cell, which may have been set by another path.
    textPos_ = composition_->ValidatePosition(textPos_, caret_.column, caret_.line);
    DisplayPosition at;
    if (IsVerticalCommand(command)) {
      at = composition_->MoveCaretVertical(textPos_, caret.column, caret.line, pageColumns, pageLines, command);
      // Going to the text end takes two moves: the vertical one, then End, whose cell is the one
      // returned.
      if (command == ID_CARET_TEXT_END || command == ID_SELECT_TEXT_END)
        at = composition_->MoveCaretHorizontal(textPos_, ID_CARET_END);
    } else {
      at = composition_->MoveCaretHorizontal(textPos_, command);
    }
    return {at.column, at.row};
  }
  TextPos out;
  frame_.MoveCaret(&out.column, &out.line, caret.column, caret.line, pageLines, command);
  return out;
}

bool CMsgView::IsCaretLocked(int) { return true; }

TextPos CMsgView::ClampPosition(TextPos p) {
  if (mode_ == 0) return {0, 0};
  TextPos out;
  // In mode 2 the frame is also given textPos_, so that the text position and the clamped cell are
  // settled together. Callers that clamp and then set the caret depend on this.
  frame_.ClampPosition(&out.column, &out.line, p.column, p.line, mode_ == 2 ? &textPos_ : nullptr);
  return out;
}

TextPos CMsgView::MapPosition(TextPos p, int flag) {
  if (mode_ != 2 || !composition_) return p;
  // Goes from the display cell to a text position and back, with flag passed on to PositionMap.
  // Outside a composition a cell is returned unchanged.
  const DisplayPosition at = composition_->TextToDisplay(composition_->PositionMap(p.column, p.line, flag));
  return {at.column, at.row};
}

std::optional<std::string> CMsgView::CopySelection(bool quote) {
  // In reading mode the text view copies from the displayed lines; a composition copies from its
  // own text.
  if (mode_ != 2 || !composition_) return CTextView::CopySelection(quote);
  TextPos a, b;
  if (!GetSelectionRange(&a, &b)) return std::nullopt;
  return composition_->CopyRangeToGlobal(a.column, a.line, b.column, b.line, quote);
}

bool CMsgView::HasCaretPosition() const { return mode_ != 0; }

// The reference is to the cached options_, which a later call may rebuild in place, so it should
// not be kept.
LinkScanOptions& CMsgView::Options() {
  const CNifDoc* doc = GetDocument();
  if (!doc) {
    // Without a document nothing is recognized (prepared once).
    if (noDocumentOptions_) return options_;
    // The flag also forces a rebuild when a document comes back, even if its key should match.
    noDocumentOptions_ = true;
    optionsKey_.clear();
    options_ = LinkScanOptions{};
    options_.urls = options_.mailAddresses = options_.messageNumbers = options_.libraryFiles = false;
    options_.highlightWords = false;
    return options_;
  }
  // Prepared again only when a setting or a word changed.
  std::string key;
  // The six switches become one character, a bit each: URL and mail links alone give 1 + 2, the
  // character '3'.
  key += static_cast<char>('0' + (doc->m_bLinkUrl ? 1 : 0) + (doc->m_bLinkMailAddress ? 2 : 0) +
                           (doc->m_bLinkMessageNumber ? 4 : 0) + (doc->m_bLinkDownload ? 8 : 0) +
                           (doc->m_bHighlightWords ? 16 : 0) + (doc->m_bQueryHighlight ? 32 : 0));
  // The line ends keep the words apart, so that "ab", "c" and "a", "bc" give different keys.
  key += doc->m_strLastSearchWord;
  key += '\n';
  for (const std::string& w : doc->m_highlightWords) {
    key += w;
    key += '\n';
  }
  if (key == optionsKey_ && !noDocumentOptions_) return options_;
  noDocumentOptions_ = false;
  optionsKey_ = std::move(key);
  options_.urls = doc->m_bLinkUrl;
  options_.mailAddresses = doc->m_bLinkMailAddress;
  options_.messageNumbers = doc->m_bLinkMessageNumber;
  options_.libraryFiles = doc->m_bLinkDownload;
  options_.highlightWords = doc->m_bHighlightWords;
  options_.highlightList = WordList(doc->m_highlightWords);
  // An empty search word turns query highlighting off even when the setting is on.
  options_.queryHits = doc->m_bQueryHighlight && !doc->m_strLastSearchWord.empty();
  options_.queryWord = WordList(std::vector<std::string>{doc->m_strLastSearchWord});
  return options_;
}

void CMsgView::GetLineAttributes(const std::string& text, std::vector<qvtext::AttributeRun>& runs) {
  const LineRuns found = ::GetLineAttributes(text, Options());
  runs.clear();
  runs.reserve(static_cast<size_t>(found.count) + 1);
  for (const AttributeRun& r : found) runs.push_back({r.offset, r.attribute});
  // The list is closed by an ATTR_END run, for which the + 1 above reserves room.
  runs.push_back({0, ATTR_END});
}

bool CMsgView::IsLineDimmed(int line) { return mode_ == 2 && composition_ && composition_->IsTemplateRow(line); }

void CMsgView::paintEvent(QPaintEvent* event) {
  Options();  // once per paint, not per line
  CTextView::paintEvent(event);
}

// ---------------------------------------------------------------------------
// Links

bool CMsgView::IsLinkActive(int kind) const {
  // A recognized link counts only if its setting is on and, except for a URL, the frame can carry
  // out the action. Without a document no link is active.
  const CNifDoc* doc = GetDocument();
  if (!doc) return false;
  switch (kind) {
    case ATTR_URL: return doc->m_bLinkUrl;
    case ATTR_LIBRARY_FILE: return doc->m_bLinkDownload && frame_.HasLibraryAction();
    case ATTR_MESSAGE_NUMBER: return doc->m_bLinkMessageNumber && frame_.HasJumpAction();
    case ATTR_MAIL_ADDRESS: return doc->m_bLinkMailAddress && frame_.HasMailAction();
    default: return false;
  }
}

std::optional<LinkHit> CMsgView::GetLinkAt(TextPos cell) {
  if (mode_ == 0) return std::nullopt;
  const LinkScanOptions& options = Options();
  if (!options.AnyLinkOption()) return std::nullopt;
  if (cell.line < 0 || cell.line >= GetLineCount() || cell.column < 0) return std::nullopt;
  // Tabs are expanded as on the screen, so that the cell's column can be used as a byte index into
  // the text.
  const std::string text = ExpandTabs(0, GetLine(cell.line));
  // A cell to the right of the text hits nothing, even when a link ends the line.
  if (cell.column >= static_cast<int>(text.size())) return std::nullopt;
  std::optional<LinkHit> hit = LinkAt(text, ::GetLineAttributes(text, options), cell.column);
  // A link that cannot be followed is reported as none, so it gets no hand cursor, status text or
  // menu entry.
  if (hit && !IsLinkActive(hit->kind)) return std::nullopt;
  return hit;
}

void CMsgView::FollowLink(const std::string& text, int kind) {
  // Checked again because the text may come from a menu opened earlier, and the settings or the
  // frame's actions may have changed since.
  if (!IsLinkActive(kind)) return;
  switch (kind) {
    case ATTR_URL:
      if (CNifDoc* doc = GetDocument()) OpenUrl(*doc, text);
      break;
    case ATTR_LIBRARY_FILE:
      if (const auto ref = ParseLibraryReference(text)) {
        // The file is reserved only once its library is selected; if the selection fails, nothing
        // is reserved.
        if (frame_.SelectLibrary(ref->library)) frame_.ReserveDownload(ref->file);
      }
      break;
    case ATTR_MESSAGE_NUMBER:
      if (const auto number = ParseMessageNumber(text)) frame_.JumpToNumber(*number);
      break;
    case ATTR_MAIL_ADDRESS: frame_.ReserveMail(true, false, text); break;
    default: break;
  }
}

// True means that a link was at the caret, not that following it succeeded; false leaves the key
// to the caller.
bool CMsgView::FollowLinkAtCaret() {
  const std::optional<LinkHit> hit = GetLinkAt(caret_);
  if (!hit) return false;
  FollowLink(hit->text, hit->kind);
  return true;
}

// ---------------------------------------------------------------------------
// Keys and caret commands

void CMsgView::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Alt combinations skip the text view's key handling and typing altogether.
  if (mods & Qt::AltModifier) return QAbstractScrollArea::keyPressEvent(event);
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  UINT id = 0;
  switch (event->key()) {
    // Ctrl with a page or arrow key gives 0 and goes on to the code below; only Home and End have
    // a Ctrl command here.
    case Qt::Key_PageUp: id = ctrl ? 0 : shift ? ID_SELECT_PAGE_UP : ID_CARET_PAGE_UP; break;
    case Qt::Key_PageDown: id = ctrl ? 0 : shift ? ID_SELECT_PAGE_DOWN : ID_CARET_PAGE_DOWN; break;
    case Qt::Key_Home:
      id = ctrl ? (shift ? ID_SELECT_TEXT_START : ID_CARET_TEXT_START) : (shift ? ID_SELECT_HOME : ID_CARET_HOME);
      break;
    case Qt::Key_End:
      id = ctrl ? (shift ? ID_SELECT_TEXT_END : ID_CARET_TEXT_END) : (shift ? ID_SELECT_END : ID_CARET_END);
      break;
    case Qt::Key_Left: id = ctrl ? 0 : shift ? ID_SELECT_LEFT : ID_CARET_LEFT; break;
    case Qt::Key_Right: id = ctrl ? 0 : shift ? ID_SELECT_RIGHT : ID_CARET_RIGHT; break;
    case Qt::Key_Up: id = ctrl ? 0 : shift ? ID_SELECT_UP : ID_CARET_UP; break;
    case Qt::Key_Down: id = ctrl ? 0 : shift ? ID_SELECT_DOWN : ID_CARET_DOWN; break;
    case Qt::Key_Delete: id = ID_DELETE_KEY; break;
    default: break;
  }
  if (id) {
    DoCaretCommand(id);
    return;
  }
  if (mode_ == 2) {
    // Typing: Enter gives LF, Backspace 8, Tab 9, other keys their text.
    // With Ctrl only Enter types (a line break); Ctrl+letter is no character.
    QString text;
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: text = QStringLiteral("\r"); break;
      case Qt::Key_Backspace: text = ctrl ? QString() : QStringLiteral("\b"); break;
      case Qt::Key_Tab: text = ctrl ? QString() : QStringLiteral("\t"); break;
      case Qt::Key_Backtab: event->accept(); return;  // never moves the focus while composing
      default: text = ctrl ? QString() : event->text(); break;
    }
    // Text that TypeText does not take, such as the empty text of a Ctrl combination, falls
    // through to the text view.
    if (TypeText(text)) {
      event->accept();
      return;
    }
  }
  // Ctrl with an arrow scrolls one column or line; the text view does that.
  CTextView::keyPressEvent(event);
}

// Handles deletion, extending and plain movement apart. A plain move with a selection ends the
// selection here; the other caret commands go on to OnCaretCommand.
void CMsgView::DoCaretCommand(UINT command) {
  TextPos a, b;
  const bool selected = GetSelectionRange(&a, &b);
  if (command == ID_DELETE_KEY || command == ID_BACKSPACE_KEY) {
    if (mode_ == 2) DeleteOrBackspace(command);
    return;
  }
  if (IsExtendingCommand(command)) {
    // The text view keeps the anchor and moves the end with the caret.
    if (selected && caret_ == anchor_ && !(anchor_ == selEnd_)) {
      // The caret sits on the anchor, so the ends are swapped to let the caret's end move. With
      // anchor at column 5, end at 2 and caret at 5, the anchor becomes 2 and the end 5.
      const TextPos end = selEnd_;
      anchor_ = end;
      selEnd_ = caret_;
    }
    OnCaretCommand(command);
    // A selection shrunk back to nothing is removed, so that the next plain move is not taken for
    // one that collapses a selection.
    if (GetSelectionRange(&a, &b) && a == b) ClearSelection();
    return;
  }
  if (selected) {
    HideCaret();
    TextPos target;
    if (mode_ == 2) {
      // In a composition the command only picks a side and makes no further move: with columns 2
      // to 6 selected, Left leaves the caret at 2 and Right at 6.
      target = ClampPosition(GoesToStart(command) ? a : b);
    } else {
      // In reading mode the command is carried out from the caret, and its column is remembered
      // for later vertical moves.
      target = MoveCaret(caret_, Layout().pageColumns, Layout().pageLines, command);
      rememberedColumn_ = target.column;
    }
    ClearSelection();
    SetCaret(target);
    EnsureCaretVisible();
    ShowCaret();
    return;
  }
  OnCaretCommand(command);
}

// False means that there was no page to scroll in this direction, or that the pane is not in
// reading mode, so the caller can do something else with the key.
bool CMsgView::TryScrollPage(bool up) {
  if (mode_ != 1 || !Layout().verticalBar) return false;
  QScrollBar* bar = verticalScrollBar();
  if (up) {
    if (bar->value() <= bar->minimum()) return false;
    DoCaretCommand(ID_CARET_PAGE_UP);
  } else {
    if (bar->value() >= bar->maximum()) return false;
    DoCaretCommand(ID_CARET_PAGE_DOWN);
  }
  return true;
}

void CMsgView::ScrollToBottom() { DoCaretCommand(ID_CARET_TEXT_END); }

void CMsgView::UpdatePropertyWindow() { frame_.UpdatePropertyWindow(); }

// ---------------------------------------------------------------------------
// Commands

bool CMsgView::HasCommand(UINT id) const {
  switch (id) {
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
    case ID_MSG_TAB:
    case ID_MSG_BACKTAB:
    case ID_EDIT_SELECT_ALL:
    case ID_COPY_LINK:
    case ID_FOLLOW_LINK: return true;
    case ID_TOGGLE_RESERVATION: return frame_.HasReservationToggle();
    case ID_DELETE_KEY:
    case ID_BACKSPACE_KEY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    // Editing commands exist only in a composition. BuildMenu asks this before it runs a command
    // here, and sends what is refused to the frame.
    case ID_INSERT_FIELD: return mode_ == 2;
    default: return CTextView::HasCommand(id);
  }
}

void CMsgView::OnCommand(UINT id) {
  switch (id) {
    // The enclosure pane is skipped when the frame has none.
    case ID_NEXT_PANE: frame_.ActivatePane(frame_.HasEnclosurePane() ? kEnclosurePane : kPlacePane); break;
    case ID_PREV_PANE: frame_.ActivatePane(kSubjectPane); break;
    case ID_MSG_TAB:
      // In a composition the tab is typed; reading it moves on.
      if (mode_ != 2) OnCommand(ID_NEXT_PANE);
      else OnChar('\t');
      break;
    case ID_MSG_BACKTAB:
      if (mode_ != 2) OnCommand(ID_PREV_PANE);
      break;
    case ID_TOGGLE_RESERVATION: frame_.ToggleReservation(); break;
    case ID_EDIT_SELECT_ALL:
      if (GetLineCount() > 0) SetSelection({0, 0}, {0, GetLineCount()});
      break;
    case ID_COPY_LINK: CopyLink(); break;
    case ID_FOLLOW_LINK:
      // Uses the link stored when the menu was updated and does not scan again; with none stored,
      // nothing happens.
      if (!menuLinkText_.empty()) FollowLink(menuLinkText_, menuLinkKind_);
      break;
    case ID_FILE_PRINT:
      if (GetLineCount() > 0) {
        // The title is set before printing starts, so that the job belongs to the message now
        // shown.
        SetPrintTitle(frame_.CurrentTitle());
        OnFilePrint();
      }
      break;
    case ID_DELETE_KEY:
    case ID_BACKSPACE_KEY: DoCaretCommand(id); break;
    case ID_EDIT_CUT: CutSelection(); break;
    case ID_EDIT_PASTE: PasteClipboard(); break;
    case ID_EDIT_UNDO: RunUndo(false); break;
    case ID_EDIT_REDO: RunUndo(true); break;
    case ID_INSERT_FIELD: InsertFieldAtCaret(); break;
    default: CTextView::OnCommand(id); break;
  }
}

bool CMsgView::OnUpdateCommand(gui::CmdUI& ui) {
  // In a composition the editing commands are settled first; the cases below serve what
  // UpdateEditCommand leaves.
  if (mode_ == 2 && UpdateEditCommand(ui)) return true;
  switch (ui.id) {
    case ID_COPY_LINK: {
      const std::optional<LinkHit> hit = GetLinkAt(CellAt(menuPoint_));
      if (hit) {
        // Kept together with the label, so that the command acts on the link the menu named,
        // wherever the pointer is by then.
        menuLinkText_ = hit->text;
        menuLinkKind_ = hit->kind;
        ui.SetText(gui::FromCp932(LinkCopyLabel(hit->text)));
      } else {
        menuLinkText_.clear();
        menuLinkKind_ = 0;
      }
      ui.Enable(hit.has_value());
      return true;
    }
    case ID_FOLLOW_LINK: {
      const std::optional<LinkHit> hit = GetLinkAt(CellAt(menuPoint_));
      const std::string label = hit ? LinkStatusText(hit->text, hit->kind) : std::string();
      // A link without a status text cannot be offered by name, so the entry is disabled just as
      // when there is no link.
      if (!label.empty()) {
        menuLinkText_ = hit->text;
        menuLinkKind_ = hit->kind;
        ui.SetText(gui::FromCp932(label));
      } else {
        menuLinkText_.clear();
        menuLinkKind_ = 0;
      }
      ui.Enable(!label.empty());
      return true;
    }
    case ID_FILE_PRINT: ui.Enable(GetLineCount() > 0); return true;
    case ID_TOGGLE_RESERVATION: ui.Enable(frame_.HasReservationToggle()); return true;
    case ID_EDIT_SELECT_ALL: ui.Enable(GetLineCount() > 0); return true;
    default: return CTextView::OnUpdateCommand(ui);
  }
}

void CMsgView::CopyLink() {
  if (menuLinkText_.empty()) return;
  QGuiApplication::clipboard()->setMimeData(MakeTextDragData(menuLinkText_));
  // The stored link serves one copy; a later command needs a new menu update to fill it.
  menuLinkText_.clear();
  menuLinkKind_ = 0;
}

// ---------------------------------------------------------------------------
// Mouse and pointer

TextPos CMsgView::CellAt(QPoint point) const {
  const Shared& s = Statics();
  // The scroll positions are included but the result is not clamped, so it may lie outside the
  // text. Callers clamp it for the caret and leave it raw for the link test.
  return qvtext::PixelToCell(point.x(), point.y(), HorizontalPos(), VerticalPos(), {s.cellWidth, s.lineHeight});
}

// Passes the middle button to the frame as a space key, with 4 for Shift and 8 for Ctrl, 12 for
// both. True even when the frame declines, so that the caller stops.
bool CMsgView::MiddleButton(QMouseEvent* event) {
  if (event->button() != Qt::MiddleButton) return false;
  UINT flags = 0;
  if (event->modifiers() & Qt::ShiftModifier) flags |= 4;
  if (event->modifiers() & Qt::ControlModifier) flags |= 8;
  if (!frame_.OnSpaceKey(flags)) QAbstractScrollArea::mousePressEvent(event);
  return true;
}

void CMsgView::mousePressEvent(QMouseEvent* event) {
  if (MiddleButton(event)) return;
  if (event->button() != Qt::LeftButton || mode_ == 0) return CTextView::mousePressEvent(event);
  const TextPos cell = ClampPosition(CellAt(event->position().toPoint()));
  // The caret moves and the pane takes the focus before a link is followed, since following may
  // put other content in the pane.
  SetCaret(cell);
  setFocus(Qt::MouseFocusReason);
  const CNifDoc* doc = GetDocument();
  if (!(doc && doc->m_bLinkDoubleClickOnly)) {
    // The link under the pointer, not the one the clamped caret may reach.
    if (const auto hit = GetLinkAt(CellAt(event->position().toPoint())); hit && GetLinkAt(cell)) {
      FollowLink(hit->text, hit->kind);
      // Leaves before the text view sees the press, so that a click on a link does not begin a
      // selection.
      return;
    }
  }
  CTextView::mousePressEvent(event);
}

void CMsgView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (MiddleButton(event)) return;
  if (event->button() != Qt::LeftButton || mode_ == 0) return CTextView::mouseDoubleClickEvent(event);
  const TextPos cell = ClampPosition(CellAt(event->position().toPoint()));
  SetCaret(cell);
  const CNifDoc* doc = GetDocument();
  // Only with this setting does the double click follow the link; otherwise the single press has
  // already done so.
  if (doc && doc->m_bLinkDoubleClickOnly) {
    if (const auto hit = GetLinkAt(CellAt(event->position().toPoint())); hit && GetLinkAt(cell)) {
      FollowLink(hit->text, hit->kind);
      return;
    }
  }
  CTextView::mouseDoubleClickEvent(event);
  TextPos a, b;
  // Puts the caret at the end of what the text view has just selected.
  if (GetSelectionRange(&a, &b)) SetCaret(b);
}

void CMsgView::mouseMoveEvent(QMouseEvent* event) {
  QPointer<CMsgView> self(this);  // a drag may start here, and the pane go while it runs
  CTextView::mouseMoveEvent(event);
  if (self) UpdatePointer(event->position().toPoint());
}

void CMsgView::UpdatePointer(QPoint point) {
  std::optional<LinkHit> hit;
  if (mode_ != 0) hit = GetLinkAt(CellAt(point));
  if (hit) {
    const std::string text = LinkStatusText(hit->text, hit->kind);
    // Moves arrive in quick succession, so the status bar is set only when the text differs from
    // the one already shown.
    if (text != statusText_) {
      statusText_ = text;
      qv::Ui().SetStatusText(statusText_);
    }
    viewport()->setCursor(HandCursor());
    return;
  }
  ClearStatusText();
  // The arrow shows that a press here can drag the selected text. A link inside the selection
  // keeps the hand, as it was tested first.
  if (IsOverDragSelection(point)) {
    viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  const Shared& s = Statics();
  // The line-select cursor appears in the first cell's width only, and only while the pane is not
  // scrolled sideways.
  viewport()->setCursor(point.x() < s.cellWidth && HorizontalPos() == 0 ? s.lineSelect : QCursor(Qt::IBeamCursor));
}

void CMsgView::ClearStatusText() {
  // Clears only a text this pane has set, so that moving over plain text does not wipe a message
  // from elsewhere.
  if (statusText_.empty()) return;
  statusText_.clear();
  qv::Ui().SetStatusText({});
}

bool CMsgView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) ClearStatusText();
  // The pointer may enter without a move following, so cursor and status text are set at once from
  // its global position.
  if (event->type() == QEvent::Enter) UpdatePointer(viewport()->mapFromGlobal(QCursor::pos()));
  return CTextView::viewportEvent(event);
}

// ---------------------------------------------------------------------------
// Context menus and focus

QMenu* CMsgView::BuildMenu(int number, QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const MenuEntry& e : MenuItems(number)) {
    QAction* a = menu->addAction(gui::LoadText(e.text));
    a->setData(e.command);
    // The first label is kept because an update may replace it with a link's text; a later update
    // without such a text puts it back.
    a->setProperty("baseText", a->text());
    // The command is copied because the loop's entry is gone when the action fires. With the pane
    // as context, the connection ends with it.
    connect(a, &QAction::triggered, this, [this, id = e.command] {
      if (HasCommand(id)) OnCommand(id);
      else frame_.RunCommand(id);
    });
  }
  auto update = [this, menu] {
    for (QAction* a : menu->actions()) {
      gui::CmdUI ui;
      ui.id = a->data().toUInt();
      // The pane is asked first, then the frame; if neither knows the command, it is enabled
      // exactly when HasCommand accepts it.
      if (!OnUpdateCommand(ui) && !frame_.UpdateCommand(ui)) ui.enabled = HasCommand(ui.id);
      a->setEnabled(ui.enabled);
      a->setText(ui.text ? *ui.text : a->property("baseText").toString());
    }
  };
  connect(menu, &QMenu::aboutToShow, this, update);
  // Run once now as well, so that a menu that is examined without being shown already has its
  // labels and states.
  update();
  return menu;
}

void CMsgView::contextMenuEvent(QContextMenuEvent* event) {
  if (mode_ == 0) return;
  QPoint at = event->pos();
  // A menu opened by key stands at the caret. The bottom-left pixel still lies inside the caret's
  // cell, so the link entries look at the link under the caret.
  if (event->reason() == QContextMenuEvent::Keyboard) at = CellRect(caret_.column, caret_.line).bottomLeft();
  menuLinkText_.clear();
  menuLinkKind_ = 0;
  // Set before BuildMenu, whose first update already looks for a link at this point.
  menuPoint_ = at;
  // The template menu takes precedence, since a template is edited in mode 2 as well.
  const int number = editingTemplate_ ? kMenuTemplate : mode_ == 2 ? kMenuComposing : kMenuReading;
  QMenu* menu = BuildMenu(number, this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setProperty("shownAt", viewport()->mapToGlobal(at));
  if (MenuHook()) {
    MenuHook()(*menu);
    // A menu given to the hook is never shown, so delete-on-close would not act and it is deleted
    // here. The hook must not keep it.
    delete menu;
  } else {
    menu->popup(viewport()->mapToGlobal(at));
  }
}

void CMsgView::focusInEvent(QFocusEvent* event) {
  CTextView::focusInEvent(event);
  caretHeldHidden_ = false;  // the text view shows the caret afresh
  SyncCaretHidden();
  // Needed on each focus change, because the input method is told of a new state only while the
  // pane has the focus.
  ApplyInputMethod();
  UpdatePropertyWindow();
}
