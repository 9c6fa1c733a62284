// The view of the terminal window: the user's terminal ring on the text grid.
// It follows new output through the ring's hints, keeps the caret at the
// terminal's cursor, scrolls on the caret keys, and sends what the user
// types or pastes to the host through its TermViewHost. It owns neither the
// ring nor the line.
#pragma once

#include <QString>

#include <string>

#include "shell/gui/base/AcceleratorTranslator.h"
#include "store/DocumentView.h"
#include "textview/core/TermInput.h"
#include "textview/gui/TextView.h"

class CTerminalRing;
class QKeyEvent;

inline constexpr UINT ID_TEXT_PASTE = 57637;
inline constexpr UINT ID_TERM_CLEAR = 32865;
inline constexpr UINT ID_TERM_PROPERTIES = 32829;
inline constexpr UINT kIdsTypingDuringPatrol = 1058;

// What the terminal view needs of the open user: the ring, the line's state
// and its sends, the text send, and the commands it does not handle itself.
class TermViewHost {
 public:
  virtual ~TermViewHost() = default;
  virtual CTerminalRing* Ring() = 0;
  virtual qvtext::TermInputState InputState() const = 0;
  virtual bool SendByte(unsigned char byte) = 0;
  // A text (CP932) handed to the text send; false when it was not started.
  virtual bool SendText(const std::string& cp932, bool fromClipboard) = 0;
  // Commands of the document and the main frame (clearing, properties).
  virtual void Execute(UINT id) = 0;
  virtual bool IsEnabled(UINT id) { return id != 0; }
  // The terminal shown in the properties window, when that window exists.
  virtual void ShowTerminalProperties() {}
};

class CTermView final : public CTextView, public DocumentView, public gui::TypingKeyFilter {
 public:
  CTermView(CNifDoc* doc, TermViewHost* host, QWidget* parent = nullptr);
  ~CTermView() override;

  // The text source.
  std::string GetLine(int line) const override;
  int GetLineCount() const override;
  TextPos MoveCaret(TextPos caret, int pageColumns, int pageLines, UINT command) override;
  TextPos GetCaretCell() const override;
  void DrawLine(QPainter& painter, int startColumn, int line, int endColumn, bool tail) override;
  void DrawLineTail(QPainter& painter, int line) override;

  // DocumentView: the ring's hints.
  void OnHint(uint32_t hint, const HintObject& object) override;

  // The scroll bars brought up to date; at the newest output unless scrolled back.
  void FollowEnd();
  // Sends the characters to the host (the rules of typing).
  void TypeText(const QString& text);
  void Paste();
  // Whether a key goes to the terminal rather than to the key table.
  bool TakesTypingKey(const QKeyEvent& event) const override;

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  bool IsCaretShownFlag() const { return caretShown_; }
  bool IsDropTargetRegistered() const { return HasDropSource(); }

  // Drops go to the host as a text send (TermViewDrop.cpp); a drag of the
  // selection offers copy only.
  Qt::DropAction QueryDrop(Qt::KeyboardModifiers keys, QPoint screen, Qt::DropAction proposed) override;
  void DropText(const std::string& text, Qt::DropAction* action, QPoint screen) override;
  void EndDrop() override;
  void OnDragFinished(Qt::DropAction action) override;

  // The context menu (menu 122) at a point of the viewport.
  void ShowContextMenu(QPoint viewportPoint);
  // The properties window shows the terminal (on focus).
  void UpdatePropertyWindow();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void PlaceCaret();
  void HideCaretForHint();
  void ScrollCommand(UINT id);
  void SendBytesTyped(const std::string& bytes);
  bool CanSendText() const;
  void RestoreCaret();  // the caret placed and shown again

  TermViewHost* host_;
  bool caretShown_ = true;
  bool imeOpen_ = false;  // kept; the input method's state cannot be read on this platform
};
