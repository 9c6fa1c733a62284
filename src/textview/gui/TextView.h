// The fixed-pitch text grid the message pane and the terminal view are built
// on. It owns no text: lines, caret moves, colour runs and drops come through
// its virtual operations. The base draws lines with their colour runs and
// control bytes, keeps the caret and a stream selection, scrolls, selects by
// mouse, copies, searches and places the input method. The arithmetic lives
// in textview/core/TextGrid.h.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QInputMethodEvent>
#include <QRawFont>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "shell/gui/base/CaretSource.h"
#include "shell/gui/base/CommandRouter.h"
#include "textview/core/TextGrid.h"

class CNifDoc;
class CTextPageSetupDialog;
class QDrag;
class QMimeData;
class QPrintDialog;
class QPrinter;
class QProgressDialog;
class QUrl;

// Caret commands the derived views raise from their keys.
inline constexpr UINT ID_CARET_DOWN = 32772;
inline constexpr UINT ID_CARET_UP = 32773;
inline constexpr UINT ID_CARET_RIGHT = 32774;
inline constexpr UINT ID_CARET_LEFT = 32775;
inline constexpr UINT ID_CARET_PAGE_DOWN = 32776;
inline constexpr UINT ID_CARET_PAGE_UP = 32777;
inline constexpr UINT ID_CARET_HOME = 32778;
inline constexpr UINT ID_CARET_END = 32779;
inline constexpr UINT ID_CARET_TEXT_START = 32798;
inline constexpr UINT ID_CARET_TEXT_END = 32799;
inline constexpr UINT ID_SELECT_RIGHT = 32802;
inline constexpr UINT ID_SELECT_LEFT = 32803;
inline constexpr UINT ID_SELECT_UP = 32804;
inline constexpr UINT ID_SELECT_DOWN = 32805;
inline constexpr UINT ID_SELECT_PAGE_UP = 32806;
inline constexpr UINT ID_SELECT_PAGE_DOWN = 32807;
inline constexpr UINT ID_SELECT_HOME = 32808;
inline constexpr UINT ID_SELECT_END = 32809;
inline constexpr UINT ID_SELECT_TEXT_START = 32810;
inline constexpr UINT ID_SELECT_TEXT_END = 32811;
inline constexpr UINT ID_TEXT_COPY = 57634;
inline constexpr UINT ID_TEXT_COPY_QUOTED = 32825;
inline constexpr UINT ID_TEXT_FIND = 57636;
inline constexpr UINT ID_FILE_PAGE_SETUP = 57605;
inline constexpr UINT ID_FILE_PRINT = 57607;

// The private clipboard type holding the exact CP932 bytes of a copy.
inline constexpr const char* kCp932MimeType = "application/x-quorvel-cp932";

class CTextView : public QAbstractScrollArea,
                  public qvtext::TextLineSource,
                  public CaretSource,
                  public gui::CommandTarget {
 public:
  using TextPos = qvtext::TextPos;

  explicit CTextView(QWidget* parent = nullptr);
  ~CTextView() override;

  // ---- Shared state of all text views ----
  struct Shared {
    LOGFONT textFont{};
    LOGFONT printFont{};
    QFont normal, underlined;
    QRawFont rawNormal;
    int cellWidth = 8;
    int lineHeight = 16;
    int ascent = 13;
    QColor text[11];
    QColor back[11];
    QCursor lineSelect;
  };
  static void InitStatics();
  static void FreeStatics();
  // Both font descriptions and the colour table back to their defaults.
  static void SetDefaultSettings();
  // Re-creates the screen fonts from the text font description and measures them.
  static void ApplyTextFont();
  static void SetTextFont(const LOGFONT& lf);
  static const Shared& Statics();

  // ---- The operations a derived view gives (base behaviour as noted) ----
  std::string GetLine(int line) const override;                                            // empty
  int GetLineCount() const override;                                                       // 0
  virtual TextPos MoveCaret(TextPos caret, int pageColumns, int pageLines, UINT command);  // (0, 0)
  virtual bool IsCaretLocked(int line);
  virtual TextPos ClampPosition(TextPos p);
  virtual TextPos MapPosition(TextPos p, int flag);
  virtual void DrawLineTail(QPainter& painter, int line);
  virtual void DrawLine(QPainter& painter, int startColumn, int line, int endColumn, bool tail);
  // CP932 bytes of the selection; nothing without one.
  virtual std::optional<std::string> CopySelection(bool quote);
  virtual TextPos GetCaretCell() const;
  virtual bool HasCaretPosition() const;
  virtual void GetLineAttributes(const std::string& text, std::vector<qvtext::AttributeRun>& runs);
  // Drops (the drag events call these): `proposed` is Qt::MoveAction when the
  // source allows a move, else Qt::CopyAction; `text` is CP932.
  virtual Qt::DropAction QueryDrop(Qt::KeyboardModifiers keys, QPoint screen, Qt::DropAction proposed);
  virtual void DropText(const std::string& text, Qt::DropAction* action, QPoint screen);
  virtual void EndDrop();
  virtual void DropFiles(const QList<QUrl>& files);
  virtual CNifDoc* GetDocument() const;
  virtual bool IsLineDimmed(int line);

  // CaretSource: the status bar's caret pane.
  bool GetCaretPosition(int* line, int* column) const override;

  // ---- Public operations ----
  void SetDocument(CNifDoc* doc) { document_ = doc; }
  void ClearSelection();
  void EnsureCaretVisible(bool evenWithoutFocus = false);
  void UpdateCaretPos(bool evenWithoutFocus = false);
  void UpdateScrollBars();
  void ScrollTo(int column, int line);
  void RedrawRange(int column1, int line1, int column2, int line2);
  bool GetSelectionRange(TextPos* start, TextPos* end) const;
  bool IsInSelection(TextPos p) const;
  void SetDragCaret(int shape);
  int DragCaretShape() const { return dragCaret_; }
  std::string GetSelectionText() const;
  std::optional<std::string> CopyQuotedText(int fromLine);
  bool FindText(const std::string& text, bool down, bool matchCase);
  bool FindNext(const std::string& text, bool down, bool matchCase);
  void ReportNotFound(const std::string& text);
  void OnCaretCommand(UINT command);
  void SetSelection(TextPos anchor, TextPos end);
  void SetCaret(TextPos caret);
  void HideCaret();
  void ShowCaret();

  // ---- Printing (TextViewPrint.cpp) ----
  // The page-setup dialog on the document's margins and page-number flag.
  void OnPageSetup();
  // The print dialog on the printer; false when it was cancelled.
  bool OnPreparePrinting(QPrinter& printer);
  enum class PrintOutcome { cancelled, printed, failedToStart, aborted };
  // The print loop: the dialog, then every page of the lines or the selection.
  PrintOutcome OnFilePrint();
  // The name of the next print job (CP932; empty = none).
  void SetPrintTitle(std::string title) { printTitle_ = std::move(title); }
  // Steps a test answers in place of the user and the printer; empty ones
  // run as in use: the dialog's exec(), QPrinter::newPage, nothing.
  struct PrintHooks {
    std::function<bool(QPrintDialog&, QPrinter&)> answerDialog;  // true = print
    std::function<bool(QPrinter&)> newPage;
    std::function<void(QProgressDialog&, int page)> pagePrinted;
    std::function<int(CTextPageSetupDialog&)> answerPageSetup;  // QDialog::Accepted = OK
  };
  static void SetPrintHooks(PrintHooks hooks);

  // ---- Drag and drop (TextViewDragDrop.cpp) ----
  // Takes drops and becomes a drag source of its selection; once.
  void RegisterDropTarget();
  bool HasDropSource() const { return hasDropSource_; }
  // How a drag of the selection ended: moved, copied, or Qt::IgnoreAction
  // (cancelled, no target). The base does nothing.
  virtual void OnDragFinished(Qt::DropAction action);
  // A test runs the drag in place of QDrag::exec (empty: exec).
  using DragExecHook = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;
  static void SetDragExecHook(DragExecHook hook);

  int HorizontalPos() const { return hpos_; }
  int VerticalPos() const { return vpos_; }
  const qvtext::ScrollLayout& Layout() const { return layout_; }
  bool IsScrolledBack() const { return scrolledBack_; }
  void SetScrollWidth(int width);

  // CommandTarget: copy, quoted copy, find, page setup, print and the caret commands.
  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

  // The input method's pre-edit overlay at the caret.
  void SetPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes);
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // What the last paint drew, for tests: one entry per character.
  struct DrawnGlyph {
    int line, column, cells;
    char32_t ch;
    qreal x;  // left of the glyph's cells
    bool fallback;
  };
  std::vector<DrawnGlyph>* paintRecord = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // The actions a drag of the selection offers (the base: copy only), and
  // the step before it runs, once the text is known.
  virtual Qt::DropActions DragActions() const;
  virtual void OnDragStarting() {}
  // The drag over the view comes from the view's own drag.
  bool IsOwnDrop() const { return ownDrop_; }
  // The pointer is over the selection of a view with a drop source.
  bool IsOverDragSelection(QPoint viewportPoint) const;

  // The attribute the paint in progress draws in (0 = none yet).
  void SelectAttribute(int attribute) { currentAttribute_ = attribute; }
  int CurrentAttribute() const { return currentAttribute_; }
  QRect CellRect(int column, int line, int cells = 1) const;
  bool IsDrawable(int line) const;
  // For views whose text moves under them: the vertical position set without
  // moving the pixels, the scrolled-back flag and the wheel's remainder.
  void SetVerticalPosQuiet(int line);
  void SetScrolledBack(bool back) { scrolledBack_ = back; }
  void ResetWheelRemainder() { wheelRemainder_ = 0; }

  TextPos caret_;
  TextPos anchor_;
  TextPos selEnd_;
  bool hasSelection_ = false;
  int rememberedColumn_ = -1;
  std::string printTitle_;  // CP932, empty = none

 private:
  void DrawItems(QPainter& painter, int line, const std::vector<qvtext::GridItem>& items);
  void DrawPreedit(QPainter& painter);
  void RedrawLines(int first, int last);
  void SetScrollPositions(int column, int line, bool allowScroll);
  void ScrollVertical(int delta);
  void TrackPointer(QPoint point);
  void AutoScrollTick();
  QRect CaretRect() const;
  void BlinkCaret();
  void Copy(bool quote);
  bool BeginDragPress(QPoint point);
  void StartTextDrag();
  Qt::DropAction DecideDrop(QDropEvent* event);

  int currentAttribute_ = 0;
  QPoint lastPoint_;
  TextPos wordStart_, wordEnd_;
  bool lineSelectMode_ = false;
  bool wordSelectMode_ = false;
  bool tracking_ = false;
  bool hasFocus_ = false;
  bool scrolledBack_ = false;
  int lineSelectAnchor_ = 0, lineSelectCurrent_ = 0;
  int dragCaret_ = 0;
  int wheelRemainder_ = 0;
  int scrollWidth_ = 81;
  int scrollHeight_ = 0;
  bool updatingBars_ = false;
  bool quietScroll_ = false;
  int hpos_ = 0, vpos_ = 0;
  qvtext::ScrollLayout layout_;
  int caretHide_ = 0;
  bool blinkOn_ = true;
  QTimer blink_;
  QTimer autoScroll_;
  CNifDoc* document_ = nullptr;
  QString preedit_;
  int preeditCursor_ = -1;
  // Drag and drop
  bool hasDropSource_ = false;
  bool dragPress_ = false;  // a press inside the selection waits for a move or the release
  QPoint dragPressPoint_;
  TextPos dragPressCell_;
  const QMimeData* ownDragData_ = nullptr;  // the data of the view's running drag
  int dropKind_ = 0;                        // TextDropKind of the drag over the view
  bool ownDrop_ = false;
};
