// The browser's message pane: a text view over what the frame has loaded for
// the current entry -- nothing (mode 0), a stored message (mode 1) or a
// composition (mode 2). It recognizes links, highlighted words and query hits
// on every shown line, follows a link on a click, shows the link under the
// pointer in the status bar and offers the reading and composing context
// menus. What it needs of the frame is the MsgPaneFrame below, so that the
// pane can live beside the text view and be tested on a recording frame.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <string>

#include "shell/gui/BrowserPanes.h"
#include "shell/gui/base/AcceleratorTranslator.h"
#include "store/DocumentView.h"
#include "textview/core/ComDoc.h"
#include "textview/core/ComDocHint.h"
#include "textview/core/LinkScan.h"
#include "textview/core/LinkText.h"
#include "textview/gui/TextView.h"

class CItem;
class QMenu;

// Commands of the pane and its menus.
inline constexpr UINT ID_NEXT_PANE = 57680;           // F6
inline constexpr UINT ID_PREV_PANE = 57681;           // Shift+F6
inline constexpr UINT ID_MSG_TAB = 32812;             // Tab
inline constexpr UINT ID_MSG_BACKTAB = 32871;         // Shift+Tab
inline constexpr UINT ID_TOGGLE_RESERVATION = 32964;  // F9
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;     // Ctrl+A
inline constexpr UINT ID_COPY_LINK = 32981;
inline constexpr UINT ID_FOLLOW_LINK = 32983;
inline constexpr UINT ID_DELETE_KEY = 32771;
inline constexpr UINT ID_BACKSPACE_KEY = 32801;
inline constexpr UINT ID_VIEW_ZOOM = 32927;
inline constexpr UINT ID_ITEM_PROPERTIES = 32829;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_EDIT_REDO = 57644;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_ADD_ATTACHMENT = 32977;
inline constexpr UINT ID_INSERT_FIELD = 32845;

// The context menus by resource number.
inline constexpr int kMenuReading = 132;
inline constexpr int kMenuComposing = 166;
inline constexpr int kMenuTemplate = 167;

// Message 1110: the web browser could not be started.
inline constexpr UINT IDS_BROWSER_FAILED = 1110;
// What the pane asks of its browser frame. The link actions answer whether
// the frame has them; a kind whose action is missing stays inactive.
class MsgPaneFrame {
 public:
  virtual ~MsgPaneFrame() = default;
  virtual int GetDisplayMode() const = 0;
  virtual CComDoc* GetComposition() const = 0;
  virtual bool IsEditingTemplate() const = 0;
  virtual std::string GetLine(int line) const = 0;
  virtual int GetLineCount() const = 0;
  virtual void MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const = 0;
  virtual void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const = 0;
  virtual void StoreCompositionLineCount() = 0;
  virtual void LoadMessage(int index) = 0;
  // The entry the frame shows is index of the place record.
  virtual bool IsCurrentEntry(const CItem* place, int index) const = 0;
  virtual int GetCurrentIndex() const = 0;
  virtual void ActivatePane(int code) = 0;
  virtual bool HasEnclosurePane() const = 0;
  // The composition's template became ordinary text: the item has none now.
  virtual void ClearItemTemplate() {}

  // Link actions (each only when Has... answers true).
  virtual bool HasLibraryAction() const { return false; }
  virtual bool SelectLibrary(int library) {
    (void)library;
    return false;
  }
  virtual void ReserveDownload(int file) { (void)file; }
  virtual bool HasJumpAction() const { return false; }
  virtual void JumpToNumber(int number) { (void)number; }
  virtual bool HasMailAction() const { return false; }
  virtual void ReserveMail(bool newMail, bool binary, const std::string& destination) {
    (void)newMail;
    (void)binary;
    (void)destination;
  }
  // The middle button: flags 4 Shift, 8 Ctrl; false when the frame does not take it.
  virtual bool OnSpaceKey(UINT flags) {
    (void)flags;
    return false;
  }
  // The subject tree: its F9 command (false when it has none), its current title.
  virtual bool ToggleReservation() { return false; }
  virtual bool HasReservationToggle() const { return false; }
  virtual std::string CurrentTitle() const { return {}; }
  virtual void UpdatePropertyWindow() {}
  // Commands of the menus that others own (zoom, undo, properties, ...).
  virtual bool UpdateCommand(gui::CmdUI& ui) {
    (void)ui;
    return false;
  }
  virtual void RunCommand(UINT id) { (void)id; }
};

class CMsgView : public CTextView,
                 public MessagePaneApi,
                 public DocumentView,
                 public CompositionView,
                 public gui::TypingKeyFilter {
 public:
  CMsgView(MsgPaneFrame& frame, CNifDoc* doc, QWidget* parent = nullptr);
  ~CMsgView() override;

  static void InitStatics();
  static void FreeStatics();
  // The composing pen's colour.
  static QColor ComposingPen();
  // The hand shown over a link.
  static const QCursor& HandCursor();

  // MessagePaneApi
  void ResetToLine(int line) override { ResetContent(line); }
  void AttachComposition(ComposedDocument* composition) override;
  void DetachComposition() override;

  void ResetContent(int line);
  int Mode() const { return mode_; }
  CComDoc* Composition() const { return composition_; }
  bool IsEditingTemplate() const { return editingTemplate_; }
  // What a repaint hint names this pane by.
  int ViewTag() const { return viewTag_; }

  // DocumentView, CompositionView
  void OnHint(uint32_t hint, const HintObject& object) override;
  void OnTextChanged(const CComDocHint& hint) override;
  void OnCompositionClosing(CComDoc* document) override;

  bool TryScrollPage(bool up);
  void ScrollToBottom();
  void UpdatePropertyWindow();
  void FollowLink(const std::string& text, int kind);
  bool FollowLinkAtCaret();
  std::optional<LinkHit> GetLinkAt(TextPos cell);
  void DoCaretCommand(UINT command);
  // The link kind's option is on and its action exists.
  bool IsLinkActive(int kind) const;

  // CTextView operations
  std::string GetLine(int line) const override;
  int GetLineCount() const override;
  TextPos MoveCaret(TextPos caret, int pageColumns, int pageLines, UINT command) override;
  bool IsCaretLocked(int line) override;
  TextPos ClampPosition(TextPos p) override;
  TextPos MapPosition(TextPos p, int flag) override;
  std::optional<std::string> CopySelection(bool quote) override;
  bool HasCaretPosition() const override;
  void GetLineAttributes(const std::string& text, std::vector<qvtext::AttributeRun>& runs) override;
  bool IsLineDimmed(int line) override;

  // Drag and drop (MsgViewDrop.cpp): drops edit the composition in mode 2;
  // a drag of the selection offers move and copy.
  Qt::DropAction QueryDrop(Qt::KeyboardModifiers keys, QPoint screen, Qt::DropAction proposed) override;
  void DropText(const std::string& text, Qt::DropAction* action, QPoint screen) override;
  void EndDrop() override;
  void OnDragFinished(Qt::DropAction action) override;
  bool IsDraggingOwnText() const { return draggingOwn_; }

  // Commands
  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // ---- Editing in mode 2 (MsgViewEdit.cpp)
  // The key table's question: the key is typing while composing, never while reading.
  bool TakesTypingKey(const QKeyEvent& event) const override;
  // Deletes the selection from the composition and places the caret at its start.
  void DeleteSelection(bool evenWithoutFocus = false);
  // One typed character: LF, 8 (Backspace), 9 or one or two CP932 bytes
  // (lead byte low). The selection goes first.
  void OnChar(uint32_t character);
  // CP932 text at the caret, the caret behind it; keepTemplate leaves an
  // attached template attached when the caret stands in it.
  void InsertText(const std::string& cp932, bool keepTemplate);
  // The pane typed into last, program-wide (null when none or destroyed).
  static CMsgView* LastTypedPane();

  // For tests: the last status text and the menu the last context menu built
  // (a test answers it in place of exec(); null runs exec()).
  const std::string& StatusText() const { return statusText_; }
  static void SetMenuHook(std::function<void(QMenu&)> hook);
  // The menu of a resource number with its items' states, as shown.
  QMenu* BuildMenu(int number, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void DrawLineTail(QPainter& painter, int line) override;
  Qt::DropActions DragActions() const override;
  void OnDragStarting() override;

 private:
  LinkScanOptions& Options();
  TextPos CellAt(QPoint point) const;
  void UpdatePointer(QPoint point);
  void ClearStatusText();
  void ApplyInputMethod();
  void ApplyBackground();
  void SyncCaretHidden();
  void QueueRedraw(int firstRow, int lastRow);
  bool MiddleButton(QMouseEvent* event);
  void CopyLink();
  // Editing (MsgViewEdit.cpp).
  static QPointer<CMsgView>& LastTyped();
  bool TypeText(const QString& text);
  void PlaceEditCaret(DisplayPosition at, bool evenWithoutFocus = false);
  void RefuseText(const std::string& name);
  void DeleteOrBackspace(UINT command);
  void CutSelection();
  void PasteClipboard();
  void RunUndo(bool redo);
  void InsertFieldAtCaret();
  void CommitPendingPreedit();
  bool UpdateEditCommand(gui::CmdUI& ui);

  MsgPaneFrame& frame_;
  int viewTag_ = 0;
  int mode_ = 0;
  CComDoc* composition_ = nullptr;
  bool editingTemplate_ = false;
  TextPosition textPos_;
  QPoint menuPoint_;
  std::string menuLinkText_;
  int menuLinkKind_ = 0;
  std::string statusText_;
  bool imeOpen_ = true;
  // Options prepared once per change of the document's settings.
  LinkScanOptions options_;
  std::string optionsKey_;
  bool noDocumentOptions_ = false;  // options_ are those of no document
  bool caretHeldHidden_ = false;    // the pane holds one hide of the caret (mode 0)
  // The input method's pending pre-edit and the composition it is typed for.
  QString imePreedit_;
  int imeCursor_ = -1;
  CComDoc* imeComposition_ = nullptr;
  bool ignoreImeCommits_ = false;  // while the pane resets the input method
  // A drag out of the pane and a drag over it.
  void InitDragDrop();
  void DropScrollTick();
  DisplayPosition InsertDroppedText(const std::string& text);
  bool draggingOwn_ = false;
  CComDoc* dragComposition_ = nullptr;
  TextPos dragStart_, dragEnd_;
  std::string draggedText_;
  QTimer dropScroll_;
  QPoint dropPoint_;
};
