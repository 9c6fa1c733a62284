/*
 * Shows the terminal's ring of lines as a read-only text view and sends what the user types or
 * pastes to the line. The host supplies the ring, the state of the input and the sending; the view
 * keeps no text of its own and reads rows from the ring as they are drawn. Changes arrive as
 * document hints, which OnHint decodes into repaints, scrolling and caret moves. The scrolled-back
 * flag steers much of this: while it is set, new lines do not pull the view to the end, and
 * reaching the end clears it. Typed bytes do not appear until the ring holds them.
 */
#include "textview/gui/TermView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "platform/UiServices.h"
#include "shell/gui/base/AcceleratorTranslator.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"
#include "store/TerminalRing.h"
#include "textview/gui/TextDragDrop.h"

using qvtext::TermHintAction;
using qvtext::TermInputVerdict;
using qvtext::TermOp;
using qvtext::TextPos;

namespace {

constexpr int kColumns = CTerminalRing::kColumns;
// "ﾀｰﾐﾅﾙ" in CP932, the print job's title.
const std::string kPrintTitle = "\xC0\xB0\xD0\xC5\xD9";

}  // namespace

CTermView::CTermView(CNifDoc* doc, TermViewHost* host, QWidget* parent) : CTextView(parent), host_(host) {
  SetDocument(doc);
  // One cell wider than a row, so that the position after the last column can be scrolled into
  // view.
  SetScrollWidth(kColumns + 1);
  // The input method stays on: its own on/off key must reach it.
  setAttribute(Qt::WA_InputMethodEnabled, true);
  // From here on the document sends its hints to this view; the destructor takes it off the list
  // again.
  if (doc) doc->Views().AddView(this);
  if (IsTextDragDropOn()) RegisterDropTarget();
  // The ring may already hold lines, so the view starts at their end with the caret in its cell.
  FollowEnd();
  PlaceCaret();
}

CTermView::~CTermView() {
  if (CNifDoc* doc = GetDocument()) doc->Views().RemoveView(this);
}

// ---------------------------------------------------------------------------
// The text source

std::string CTermView::GetLine(int line) const {
  CTerminalRing* ring = host_ ? host_->Ring() : nullptr;
  // A row past the ring's current line reads as empty, even where the ring has room for it.
  if (!ring || line < 0 || line >= ring->GetLineCount() || line > ring->GetCurrentLine()) return {};
  const char* row = ring->GetTerminalLine(line);
  // A row ends at its first zero byte, or after kColumns bytes if it has none, so a full row needs
  // no terminator.
  const void* nul = std::memchr(row, 0, kColumns);
  return std::string(row, nul ? static_cast<const char*>(nul) - row : kColumns);
}

int CTermView::GetLineCount() const {
  CTerminalRing* ring = host_ ? host_->Ring() : nullptr;
  return ring ? ring->GetCurrentLine() + 1 : 0;
}

// The user cannot move this caret: its place comes from the ring through PlaceCaret, and the caret
// keys scroll instead.
TextPos CTermView::MoveCaret(TextPos, int, int, UINT) { return {0, 0}; }

TextPos CTermView::GetCaretCell() const {
  CTerminalRing* ring = host_ ? host_->Ring() : nullptr;
  if (!ring) return {0, 0};
  // The ring's column can lie outside the row; clamping keeps the caret on a cell from 0 to
  // kColumns - 1.
  return {std::clamp(ring->column, 0, kColumns - 1), ring->GetCurrentLine()};
}

void CTermView::DrawLine(QPainter& painter, int startColumn, int line, int endColumn, bool) {
  // An empty span draws nothing. A negative endColumn is not a span to compare and goes on to the
  // base class as it is.
  if (endColumn >= 0 && startColumn >= endColumn) return;
  CTextView::DrawLine(painter, startColumn, line, endColumn, false);
}

// Left empty on purpose of the override: the base class's drawing after a row's end does not take
// place here.
void CTermView::DrawLineTail(QPainter&, int) {}

// ---------------------------------------------------------------------------
// Hints

void CTermView::PlaceCaret() { SetCaret(GetCaretCell()); }

void CTermView::HideCaretForHint() {
  // caretShown_ keeps hiding and showing in pairs: a run of output hints hides the caret once, and
  // the showCaret hint brings it back once.
  if (!caretShown_) return;
  HideCaret();
  caretShown_ = false;
}

void CTermView::FollowEnd() {
  // The flag is saved and put back around UpdateScrollBars, so that new bar ranges alone do not
  // change whether the user counts as scrolled back. If so, and there is a vertical bar, the view
  // stays where it is.
  const bool back = IsScrolledBack();
  UpdateScrollBars();
  SetScrolledBack(back);
  const auto& layout = Layout();
  if (!back && layout.verticalBar) {
    const int old = VerticalPos();
    const int target = layout.maxVertical;
    // The rows on screen can change without the position moving, so they are repainted. A step
    // shorter than a page scrolls: with 25 lines a page, going from 100 to 103 moves the picture
    // by 3 lines. From 100 to 130 nothing on screen can be kept, so the position is set and all is
    // repainted.
    if (old == target) {
      viewport()->update();
    } else if (target - old < layout.pageLines) {
      ScrollTo(HorizontalPos(), target);  // moves the pixels and draws the strip
    } else {
      SetVerticalPosQuiet(target);
      viewport()->update();
    }
    SetScrolledBack(false);
  } else if (!layout.verticalBar) {
    // Without a vertical bar there is nowhere to scroll, so the view is at the top and cannot be
    // scrolled back.
    SetVerticalPosQuiet(0);
    SetScrolledBack(false);
  }
  // Part of a wheel step gathered before the move must not count towards the next one.
  ResetWheelRemainder();
}

void CTermView::OnHint(uint32_t hint, const HintObject&) {
  CTerminalRing* ring = host_ ? host_->Ring() : nullptr;
  const TermHintAction a = qvtext::DecodeTermHint(hint, ring ? ring->GetCurrentLine() : 0);
  switch (a.op) {
    case TermOp::none: return;
    case TermOp::initDrop: RegisterDropTarget(); return;
    case TermOp::showCaret:
      PlaceCaret();
      // Without the focus the caret is placed but not shown.
      if (hasFocus() && !caretShown_) {
        ShowCaret();
        caretShown_ = true;
      }
      return;
    case TermOp::linesMoved:
      // At the end the rows move under the selection, so it is dropped; a user who has scrolled
      // back keeps it.
      if (!IsScrolledBack()) ClearSelection();
      FollowEnd();
      return;
    case TermOp::redrawAll:
      FollowEnd();
      // FollowEnd paints nothing while the view is scrolled back, so the repaint is asked for here
      // in any case.
      viewport()->update();
      PlaceCaret();
      return;
    case TermOp::scroll: {
      HideCaretForHint();
      int n = a.count;
      if (!IsScrolledBack()) {
        ClearSelection();
      } else {
        // While scrolled back, the view's position takes up the scroll as far as it can. What
        // remains has to be moved on screen; if nothing remains, the picture stays as it is.
        const auto step = qvtext::ScrollWhileScrolledBack(VerticalPos(), n);
        SetVerticalPosQuiet(step.position);
        SetScrolledBack(true);
        n = step.remaining;
      }
      if (n <= 0) return;
      const int page = Layout().pageLines;
      const int lineHeight = Statics().lineHeight;
      if (page - n > 1) {
        viewport()->scroll(0, -n * lineHeight);
        const int top = std::max(page - n - 1, 0) * lineHeight;
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
      } else {
        viewport()->update();
      }
      return;
    }
    case TermOp::line:
    case TermOp::lineBatch:
    case TermOp::eraseCell:
      HideCaretForHint();
      if (!IsScrolledBack()) ClearSelection();
      // With a vertical bar a batch paints nothing here; the caret is hidden and the selection
      // dropped all the same.
      if (a.op == TermOp::lineBatch && Layout().verticalBar) return;
      if (!IsDrawable(a.line)) return;
      {
        // The repaint runs from the column through the extra cell after the row, hence kColumns +
        // 1: at column kColumns one cell is left. Erasing touches a single cell.
        const int column = std::clamp(a.column, 0, kColumns);
        const int cells = a.op == TermOp::eraseCell ? 1 : kColumns + 1 - column;
        viewport()->update(CellRect(column, a.line, cells));
      }
      return;
  }
}

// ---------------------------------------------------------------------------
// Keys and characters

bool CTermView::TakesTypingKey(const QKeyEvent& event) const {
  const Qt::KeyboardModifiers m = event.modifiers();
  return qvtext::TermTakesTypingKey(gui::VirtualKeyOfEvent(event), m & Qt::ShiftModifier, m & Qt::ControlModifier,
                                    m & Qt::AltModifier);
}

void CTermView::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool alt = event->modifiers() & Qt::AltModifier;
  UINT id = 0;
  // With Alt held none of these keys scroll; they go on to the character part below.
  if (!alt) {
    switch (event->key()) {
      case Qt::Key_Escape: id = ID_CARET_TEXT_END; break;
      case Qt::Key_PageUp: id = ID_CARET_PAGE_UP; break;
      case Qt::Key_PageDown: id = ID_CARET_PAGE_DOWN; break;
      case Qt::Key_End: id = ctrl ? ID_CARET_TEXT_END : ID_CARET_END; break;
      case Qt::Key_Home: id = ctrl ? ID_CARET_TEXT_START : ID_CARET_HOME; break;
      case Qt::Key_Left: id = ID_CARET_LEFT; break;
      case Qt::Key_Up: id = ID_CARET_UP; break;
      case Qt::Key_Right: id = ID_CARET_RIGHT; break;
      case Qt::Key_Down: id = ID_CARET_DOWN; break;
      default: break;
    }
  }
  if (id) {
    ScrollCommand(id);
    event->accept();
    return;
  }
  // The character of the key.
  const int key = event->key();
  QString text;
  // These keys get fixed characters, whatever text the event carries. Ctrl with a key from @ to _
  // gives its control character by its distance from @: Ctrl+C is 0x43 - 0x40 = 3, and Ctrl+@ is a
  // zero character, which still counts as text and is sent.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
  else if (key == Qt::Key_Backspace) text = QStringLiteral("\b");
  else if (key == Qt::Key_Tab) text = QStringLiteral("\t");
  else if (ctrl && !alt && key >= Qt::Key_At && key <= Qt::Key_Underscore)
    text = QChar(static_cast<char16_t>(key - Qt::Key_At));
  else text = event->text();
  // A key without a character, such as Shift alone, is left to the base class.
  if (text.isEmpty()) return CTextView::keyPressEvent(event);
  event->accept();
  TypeText(text);
}

void CTermView::inputMethodEvent(QInputMethodEvent* event) {
  // The pre-edit is only displayed. Committed text takes the same way as typed keys, with the same
  // checks.
  SetPreedit(event->preeditString(), event->attributes());
  if (!event->commitString().isEmpty()) TypeText(event->commitString());
  event->accept();
}

QVariant CTermView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Answered here without asking the base class, so the input method stays enabled whatever the
  // state of the line.
  if (query == Qt::ImEnabled) return true;
  return CTextView::inputMethodQuery(query);
}

void CTermView::TypeText(const QString& text) {
  if (!host_) return;
  // The state of the input is checked before the text is converted, so typing into a busy line
  // beeps and brings up nothing about characters. Only a patrol also leaves an entry in the
  // document's events.
  switch (qvtext::TypingVerdict(host_->InputState())) {
    case TermInputVerdict::patrolRefused:
      if (CNifDoc* doc = GetDocument()) doc->AddEvent(kIdsTypingDuringPatrol);
      qv::Ui().MessageBeep(0);
      return;
    case TermInputVerdict::transferBusy:
    case TermInputVerdict::unavailable: qv::Ui().MessageBeep(0); return;
    case TermInputVerdict::send: break;
  }
  // Converted as a whole: if one character is refused, no byte of the text is sent.
  const auto bytes = gui::ToCp932OrRefuse(text);
  if (!bytes) return;
  SendBytesTyped(*bytes);
}

void CTermView::SendBytesTyped(const std::string& bytes) {
  // A closed line refuses the first byte; the rest are not tried.
  for (char c : bytes)
    if (!host_->SendByte(static_cast<unsigned char>(c))) return;
}

// ---------------------------------------------------------------------------
// Scrolling on the caret keys

void CTermView::ScrollCommand(UINT id) {
  // QScrollBar::setValue limits the value to the bar's range, so no case needs to check for the
  // first or last position.
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  const auto& layout = Layout();
  switch (id) {
    case ID_CARET_DOWN: v->setValue(VerticalPos() + 1); break;
    case ID_CARET_UP: v->setValue(VerticalPos() - 1); break;
    case ID_CARET_RIGHT: h->setValue(HorizontalPos() + 1); break;
    case ID_CARET_LEFT: h->setValue(HorizontalPos() - 1); break;
    // A pane too low for one full line still moves by a line.
    case ID_CARET_PAGE_DOWN: v->setValue(VerticalPos() + std::max(layout.pageLines, 1)); break;
    case ID_CARET_PAGE_UP: v->setValue(VerticalPos() - std::max(layout.pageLines, 1)); break;
    case ID_CARET_HOME: h->setValue(0); break;
    case ID_CARET_END: h->setValue(layout.maxHorizontal); break;
    case ID_CARET_TEXT_START: v->setValue(0); break;
    case ID_CARET_TEXT_END: v->setValue(layout.maxVertical); break;
    default: return;
  }
  // Once the end is reached, by whichever command, new lines are followed again.
  if (VerticalPos() >= layout.maxVertical) SetScrolledBack(false);
}

// ---------------------------------------------------------------------------
// Commands

bool CTermView::CanSendText() const {
  return host_ && qvtext::TextInputVerdict(host_->InputState()) == TermInputVerdict::send;
}

void CTermView::Paste() {
  if (!host_) return;
  const TermInputVerdict verdict = qvtext::TextInputVerdict(host_->InputState());
  // A running transfer beeps; the other refusals are silent.
  if (verdict == TermInputVerdict::transferBusy) qv::Ui().MessageBeep(0);
  if (verdict != TermInputVerdict::send) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return;
  // The text is copied at once: the clipboard is not held for the send.
  std::string bytes;
  // The private format already holds CP932 bytes and is preferred, as it needs no conversion.
  // Plain text is converted, and a refusal ends the paste with nothing sent.
  const QString privateType = QString::fromLatin1(kCp932MimeType);
  if (data->hasFormat(privateType)) {
    const QByteArray raw = data->data(privateType);
    bytes.assign(raw.constData(), static_cast<size_t>(raw.size()));
  } else if (data->hasText()) {
    const auto converted = gui::ToCp932OrRefuse(data->text());
    if (!converted) return;
    bytes = *converted;
  } else {
    return;
  }
  if (bytes.empty()) return;
  host_->SendText(bytes, true);
}

bool CTermView::HasCommand(UINT id) const {
  return id == ID_TEXT_PASTE || id == ID_TERM_CLEAR || CTextView::HasCommand(id);
}

void CTermView::OnCommand(UINT id) {
  switch (id) {
    case ID_TEXT_PASTE: Paste(); return;
    case ID_FILE_PRINT:
      // With no lines there is nothing to print; OnUpdateCommand disables the command by the same
      // test.
      if (GetLineCount() <= 0) return;
      SetPrintTitle(kPrintTitle);
      OnFilePrint();
      return;
    case ID_TERM_CLEAR:
      if (host_) host_->Execute(id);
      return;
    case ID_CARET_DOWN:
    case ID_CARET_UP:
    case ID_CARET_RIGHT:
    case ID_CARET_LEFT:
    case ID_CARET_PAGE_DOWN:
    case ID_CARET_PAGE_UP:
    case ID_CARET_HOME:
    case ID_CARET_END:
    case ID_CARET_TEXT_START:
    case ID_CARET_TEXT_END: ScrollCommand(id); return;
    default: CTextView::OnCommand(id);
  }
}

bool CTermView::OnUpdateCommand(gui::CmdUI& ui) {
  switch (ui.id) {
    case ID_TEXT_PASTE: {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      // Tests the state and the formats that Paste accepts, but does not convert the text, so
      // Paste can still refuse it.
      ui.Enable(CanSendText() && data && (data->hasText() || data->hasFormat(QString::fromLatin1(kCp932MimeType))));
      return true;
    }
    case ID_FILE_PRINT: ui.Enable(GetLineCount() > 0); return true;
    case ID_TERM_CLEAR: ui.Enable(host_ != nullptr); return true;
    default: return CTextView::OnUpdateCommand(ui);
  }
}

// ---------------------------------------------------------------------------
// Mouse, menu, focus and size

void CTermView::mousePressEvent(QMouseEvent* event) {
  // The middle button jumps back to the newest lines. With Shift or Ctrl held it keeps its meaning
  // in the base class.
  if (event->button() == Qt::MiddleButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
    ScrollCommand(ID_CARET_TEXT_END);
    event->accept();
    return;
  }
  CTextView::mousePressEvent(event);
}

void CTermView::contextMenuEvent(QContextMenuEvent* event) {
  // The viewport's events come in its own coordinates; from the keyboard, 5
  // pixels into the client area.
  ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(5, 5) : event->pos());
  event->accept();
}

void CTermView::ShowContextMenu(QPoint viewportPoint) {
  struct Item {
    UINT id;
    const char* text;
  };
  static const Item kItems[] = {{ID_TEXT_COPY, "ｺﾋﾟｰ"},
                                {ID_TEXT_PASTE, "貼り付け"},
                                {ID_TEXT_COPY_QUOTED, "引用付きｺﾋﾟｰ"},
                                {ID_TERM_CLEAR, "消去"},
                                {ID_TERM_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ"}};
  QMenu menu(window());
  menu.setObjectName(QStringLiteral("menu122"));
  for (const Item& item : kItems) {
    QAction* action = menu.addAction(QString::fromUtf8(item.text));
    // The command travels with the menu entry, so the choice is read back from the action and not
    // from its text or place.
    action->setData(item.id);
    // The properties belong to the main frame, which asks this view for its own commands.
    gui::CmdUI ui;
    ui.id = item.id;
    if (item.id == ID_TERM_PROPERTIES) ui.Enable(host_ && host_->IsEnabled(item.id));
    else OnUpdateCommand(ui);
    action->setEnabled(ui.enabled);
  }
  QAction* chosen = menu.exec(viewport()->mapToGlobal(viewportPoint));
  // Null when the menu was closed without a choice.
  if (!chosen) return;
  const UINT id = chosen->data().toUInt();
  if (id == ID_TERM_PROPERTIES) {
    if (host_) host_->Execute(id);
  } else {
    OnCommand(id);
  }
}

void CTermView::focusInEvent(QFocusEvent* event) {
  CTextView::focusInEvent(event);  // the caret is made anew, shown
  // The flag must match the caret just made, or the next output hint would not hide it.
  caretShown_ = true;
  UpdatePropertyWindow();
}

void CTermView::UpdatePropertyWindow() {
  if (host_) host_->ShowTerminalProperties();
}

void CTermView::focusOutEvent(QFocusEvent* event) {
  CTextView::focusOutEvent(event);
  // A pre-edit that was not committed is removed from the display and is not sent.
  SetPreedit(QString(), {});
  caretShown_ = true;
}

void CTermView::resizeEvent(QResizeEvent* event) {
  // The base class's resize must not decide whether the user is scrolled back, so the flag is
  // carried across it. Only a view that was at the end moves to the new end.
  const bool back = IsScrolledBack();
  CTextView::resizeEvent(event);
  SetScrolledBack(back);
  if (!back) FollowEnd();
}
