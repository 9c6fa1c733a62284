/*
 * Shows lines of text on a grid of equal cells inside a scroll area, and turns mouse, key and
 * command input into caret, selection and scroll changes. The text comes through the virtual
 * GetLine and GetLineCount; a column is one byte of the tab-expanded CP932 line. The views share
 * one set of fonts, colours and cell sizes, built on first use. UpdateScrollBars derives layout_
 * from the sizes and the line count, and paging and scrolling rely on it, so it has to run after
 * the text or the size changes. Handlers mark regions for repainting; paintEvent does the drawing.
 */
#include "textview/gui/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Cp932.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/LogFontConversion.h"
#include "store/DbcsText.h"
#include "store/EditorSettings.h"
#include "store/NifDoc.h"
#include "store/UiHelpers.h"

using qvtext::AttributeRun;
using qvtext::GridItem;
using qvtext::TextPos;

namespace {

constexpr UINT kIdsNotFound = 1042;  // "%1 が見つかりません"
constexpr int kColumns = 80;

// Null until first use and again after FreeStatics, so code that may come first creates the object
// or goes through Statics().
std::unique_ptr<CTextView::Shared>& SharedState() {
  static std::unique_ptr<CTextView::Shared> shared;
  return shared;
}

// The live views, which take a new text font at once.
std::vector<CTextView*>& LiveViews() {
  static std::vector<CTextView*> views;
  return views;
}

// What FindNext last searched for, kept for the whole program rather than for one view.
struct LastSearch {
  std::string text;
  bool down = true;
  bool matchCase = false;
};
LastSearch& TheLastSearch() {
  static LastSearch last;
  return last;
}

QCursor MakeLineSelectCursor() {
  QPixmap image(QCoreApplication::applicationDirPath() + QStringLiteral("/images/line-select.png"));
  if (image.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(image, 20, 0);  // the tip of the right-leaning arrow
}

bool IsHorizontalCommand(UINT id) {
  switch (id) {
    case ID_CARET_RIGHT:
    case ID_CARET_LEFT:
    case ID_CARET_HOME:
    case ID_CARET_END:
    case ID_SELECT_RIGHT:
    case ID_SELECT_LEFT:
    case ID_SELECT_HOME:
    case ID_SELECT_END: return true;
    default: return false;
  }
}
// A range test: it relies on the selecting commands having ids between these two ends, and an id
// placed in that range counts as one of them.
bool IsSelectCommand(UINT id) { return id >= ID_SELECT_RIGHT && id <= ID_SELECT_TEXT_END; }
bool IsCaretCommand(UINT id) {
  return (id >= ID_CARET_DOWN && id <= ID_CARET_END) || id == ID_CARET_TEXT_START || id == ID_CARET_TEXT_END ||
         IsSelectCommand(id);
}

QString CharText(char32_t ch) { return QString::fromUcs4(&ch, 1); }

// A scroll bar that repaints on a value change only when its thumb moves: over
// a long text most one-line scrolls leave the thumb where it was.
class ThumbScrollBar final : public QScrollBar {
 public:
  ThumbScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

 protected:
  // The base call is what repaints the bar; the slider's value has already changed when this runs,
  // so skipping the call loses no position. Any other change, such as a new range, clears the
  // remembered thumb, so that the next value change is compared with an empty one.
  void sliderChange(SliderChange change) override {
    if (change == SliderValueChange) {
      const QRect thumb = ThumbRect();
      if (thumb == lastThumb_ && isVisible()) return;
      lastThumb_ = thumb;
    } else {
      lastThumb_ = QRect();
    }
    QScrollBar::sliderChange(change);
  }

 private:
  QRect ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  }
  QRect lastThumb_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Shared state

void CTextView::InitStatics() {
  if (!SharedState()) SharedState() = std::make_unique<Shared>();
  SetDefaultSettings();
  SharedState()->lineSelect = MakeLineSelectCursor();
}

// References obtained from Statics() end here. The next Statics() call builds the state anew with
// the defaults, so a font set earlier is lost.
void CTextView::FreeStatics() { SharedState().reset(); }

const CTextView::Shared& CTextView::Statics() {
  if (!SharedState()) InitStatics();
  return *SharedState();
}

// Overwrites the fonts and colours on each call, not just the first. Entries 0 to 10 first get the
// palette's plain text and base colours; the special attributes then change the text colour, the
// background or both.
void CTextView::SetDefaultSettings() {
  if (!SharedState()) SharedState() = std::make_unique<Shared>();
  Shared& s = *SharedState();
  s.textFont = CNifDoc::DefaultTextFont();
  s.printFont = CNifDoc::DefaultPrintFont();
  const QPalette palette = QApplication::palette();
  const QColor text = palette.color(QPalette::Text), base = palette.color(QPalette::Base);
  for (int a = 0; a <= 10; ++a) {
    s.text[a] = text;
    s.back[a] = base;
  }
  s.text[ATTR_SELECTION] = palette.color(QPalette::HighlightedText);
  s.back[ATTR_SELECTION] = palette.color(QPalette::Highlight);
  for (int a : {ATTR_URL, ATTR_MAIL_ADDRESS, ATTR_MESSAGE_NUMBER, ATTR_LIBRARY_FILE}) s.text[a] = QColor(0, 0, 255);
  s.back[ATTR_HIGHLIGHT] = QColor(255, 255, 0);
  s.text[ATTR_DIMMED] = QColor(128, 128, 128);
  s.text[ATTR_FIELD_TAG] = QColor(0, 128, 0);
  s.back[ATTR_QUERY_HIT] = QColor(128, 255, 128);
  // Comes last, because it measures the font set above; it also repaints the live views, which
  // brings in the new colours.
  ApplyTextFont();
}

void CTextView::SetTextFont(const LOGFONT& lf) {
  // The defaults have to exist first, since building them afterwards would overwrite this font.
  if (!SharedState()) InitStatics();
  SharedState()->textFont = lf;
  ApplyTextFont();
}

void CTextView::ApplyTextFont() {
  // UpdateScrollBars below calls Statics(), which would start the initialisation over if the state
  // were still missing.
  if (!SharedState()) SharedState() = std::make_unique<Shared>();
  Shared& s = *SharedState();
  s.normal = gui::FontFromLogFont(s.textFont);
  s.normal.setUnderline(false);
  s.underlined = s.normal;
  s.underlined.setUnderline(true);
  s.rawNormal = QRawFont::fromFont(s.normal, QFontDatabase::Any);
  const QFontMetricsF mf(s.normal);
  const QFontMetrics m(s.normal);
  // The width is rounded up so that a digit fits its cell: 7.2 gives 8. The small deduction keeps
  // rounding noise from adding a pixel, so 8.0000001 stays 8 rather than 9. Width and height are
  // at least 1; paintEvent divides by the line height.
  s.cellWidth = std::max(1, static_cast<int>(std::ceil(mf.horizontalAdvance(QLatin1Char('0')) - 1e-6)));
  s.lineHeight = std::max(1, m.height() + m.leading());
  s.ascent = m.ascent();
  // A new cell size changes how many lines and columns fit, so each view works out its layout
  // again before it repaints.
  for (CTextView* view : LiveViews()) {
    view->UpdateScrollBars();
    view->viewport()->update();
  }
}

// ---------------------------------------------------------------------------
// Construction

CTextView::CTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  Statics();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBar(new ThumbScrollBar(Qt::Vertical, this));
  setHorizontalScrollBar(new ThumbScrollBar(Qt::Horizontal, this));
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Qt does not erase an opaque viewport, so paintEvent has to fill the whole exposed area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a button are needed too, for the cursor shape over the left edge.
  viewport()->setMouseTracking(true);
  // Both bars start off; UpdateScrollBars turns one on when the layout asks for it.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(&blink_, &QTimer::timeout, this, [this] { BlinkCaret(); });
  autoScroll_.setInterval(50);
  connect(&autoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  // Listed from here until the destructor, so that ApplyTextFont can reach the view; an entry that
  // outlived its view would be a dangling pointer.
  LiveViews().push_back(this);
}

CTextView::~CTextView() { std::erase(LiveViews(), this); }

// ---------------------------------------------------------------------------
// Base behaviour of the virtual operations

std::string CTextView::GetLine(int) const { return {}; }
int CTextView::GetLineCount() const { return 0; }
TextPos CTextView::MoveCaret(TextPos, int, int, UINT) { return {0, 0}; }
bool CTextView::IsCaretLocked(int) { return false; }
TextPos CTextView::ClampPosition(TextPos p) { return qvtext::ClampToSource(*this, p); }
TextPos CTextView::MapPosition(TextPos p, int) { return p; }

// Paints half a cell in the current background just after the text, which lets a selected line
// show that its line break is selected too. The length in bytes serves as the column of the line's
// end, as a two-byte character fills two cells.
void CTextView::DrawLineTail(QPainter& painter, int line) {
  const std::string text = ExpandTabs(0, GetLine(line));
  const Shared& s = Statics();
  const int attribute = currentAttribute_ ? currentAttribute_ : ATTR_NORMAL;
  const QRect r(qvtext::CellX(static_cast<int>(text.size()), hpos_, {s.cellWidth, s.lineHeight}),
                qvtext::CellY(line, vpos_, {s.cellWidth, s.lineHeight}), s.cellWidth / 2, s.lineHeight);
  painter.fillRect(r, s.back[attribute]);
}

// Lays out the part of the line from startColumn on and paints it; an endColumn of -1 stands for
// the end of the line. With the selection attribute the whole stretch gets that one look,
// otherwise the line's own attributes apply over the normal or dimmed base. A line number outside
// the text draws nothing.
void CTextView::DrawLine(QPainter& painter, int startColumn, int line, int endColumn, bool tail) {
  if (line < 0 || line >= GetLineCount()) return;
  const std::string text = ExpandTabs(0, GetLine(line));
  std::vector<AttributeRun> runs;
  int base = ATTR_NORMAL;
  int uniform = 0;
  if (currentAttribute_ == ATTR_SELECTION) {
    uniform = ATTR_SELECTION;
  } else {
    if (IsLineDimmed(line)) base = ATTR_DIMMED;
    GetLineAttributes(text, runs);
  }
  const auto items = qvtext::LayoutGridLine(text, runs, base, startColumn, endColumn, uniform);
  DrawItems(painter, line, items);
  if (tail) DrawLineTail(painter, line);
}

// Without a selection the result is empty, which Copy takes as a reason to leave the clipboard
// alone. The prefix stays empty unless quoting is asked for.
std::optional<std::string> CTextView::CopySelection(bool quote) {
  TextPos start, end;
  if (!GetSelectionRange(&start, &end)) return std::nullopt;
  std::string prefix;
  if (quote) prefix = CurrentEditorSettings()->prefix;
  return qvtext::CopySelectionText(*this, {start, end}, prefix);
}

TextPos CTextView::GetCaretCell() const { return caret_; }
bool CTextView::HasCaretPosition() const { return true; }
// The list holds just an end mark at column 0, so by default no part of a line has an attribute of
// its own.
void CTextView::GetLineAttributes(const std::string&, std::vector<AttributeRun>& runs) {
  runs.assign(1, AttributeRun{0, ATTR_END});
}
Qt::DropAction CTextView::QueryDrop(Qt::KeyboardModifiers, QPoint, Qt::DropAction) { return Qt::IgnoreAction; }
void CTextView::DropText(const std::string&, Qt::DropAction*, QPoint) {}
void CTextView::EndDrop() {}
void CTextView::DropFiles(const QList<QUrl>&) {}
CNifDoc* CTextView::GetDocument() const { return document_; }
bool CTextView::IsLineDimmed(int) { return false; }

bool CTextView::GetCaretPosition(int* line, int* column) const {
  // Without a caret position the two outputs are left untouched.
  if (!HasCaretPosition()) return false;
  const TextPos p = GetCaretCell();
  *line = p.line;
  *column = p.column;
  return true;
}

// ---------------------------------------------------------------------------
// Painting

QRect CTextView::CellRect(int column, int line, int cells) const {
  const Shared& s = Statics();
  return QRect(qvtext::CellX(column, hpos_, {s.cellWidth, s.lineHeight}),
               qvtext::CellY(line, vpos_, {s.cellWidth, s.lineHeight}), cells * s.cellWidth, s.lineHeight);
}

bool CTextView::IsDrawable(int line) const { return line >= vpos_ && line <= vpos_ + layout_.pageLines + 1; }

// Items with the same look are painted together: the background first, then the glyphs the main
// font can place, then the rest one by one, then the underline of a link. A run wholly left or
// right of the viewport is skipped, and so is a single character that is out of view.
void CTextView::DrawItems(QPainter& painter, int line, const std::vector<GridItem>& items) {
  const Shared& s = Statics();
  const int cw = s.cellWidth;
  const int y = qvtext::CellY(line, vpos_, {cw, s.lineHeight});
  const int xLimit = viewport()->width();
  size_t i = 0;
  // One pass per run of items with the same attribute and the same swap.
  while (i < items.size()) {
    size_t j = i;
    while (j < items.size() && items[j].attribute == items[i].attribute && items[j].swapped == items[i].swapped) ++j;
    const GridItem& first = items[i];
    const int attribute = std::clamp(first.attribute, 1, 10);
    const QColor fg = first.swapped ? s.back[attribute] : s.text[attribute];
    const QColor bg = first.swapped ? s.text[attribute] : s.back[attribute];
    const int x0 = qvtext::CellX(first.column, hpos_, {cw, s.lineHeight});
    const int x1 = qvtext::CellX(items[j - 1].column + items[j - 1].cells, hpos_, {cw, s.lineHeight});
    if (x1 > 0 && x0 < xLimit) {
      painter.fillRect(QRect(x0, y, x1 - x0, s.lineHeight), bg);
      // The characters of the main font as one positioned glyph run.
      QString chars;
      chars.reserve(static_cast<int>(j - i));
      for (size_t k = i; k < j; ++k) {
        const char32_t ch = items[k].ch;
        // One UTF-16 unit per item keeps characters, glyphs and items in step, so that k - i
        // indexes them alike. A character beyond U+FFFF is therefore replaced here and drawn from
        // the fallback list.
        if (ch > 0xFFFF) chars += QChar(0xFFFD);
        else chars += QChar(static_cast<char16_t>(ch));
      }
      QList<quint32> glyphs = s.rawNormal.isValid() ? s.rawNormal.glyphIndexesForString(chars) : QList<quint32>();
      QList<QPointF> advances;
      // A glyph count that differs from the character count, as with an invalid font, would break
      // that indexing; the whole run then goes to the fallback.
      if (glyphs.size() == chars.size()) advances = s.rawNormal.advancesForGlyphIndexes(glyphs);
      QList<quint32> runGlyphs;
      QList<QPointF> positions;
      std::vector<size_t> fallback;
      for (size_t k = i; k < j; ++k) {
        const GridItem& it = items[k];
        const int cx = qvtext::CellX(it.column, hpos_, {cw, s.lineHeight});
        if (cx + it.cells * cw <= 0 || cx >= xLimit) continue;
        const int index = static_cast<int>(k - i);
        // Glyph index 0 is the font's entry for a missing character.
        const bool have = glyphs.size() == chars.size() && glyphs[index] != 0 && it.ch <= 0xFFFF;
        const qreal advance = have ? advances[index].x() : 0;
        if (have && advance <= it.cells * cw + 0.01) {
          // Centred in its cells: with cells 8 wide, a two-cell character that advances 12 starts
          // 2 pixels right of its cell's edge.
          const qreal gx = cx + (it.cells * cw - advance) / 2;
          runGlyphs.push_back(glyphs[index]);
          positions.push_back(QPointF(gx, y + s.ascent));
          if (paintRecord) paintRecord->push_back({line, it.column, it.cells, it.ch, gx, false});
        } else {
          fallback.push_back(k);
        }
      }
      painter.setPen(fg);
      if (!runGlyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(s.rawNormal);
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(positions);
        // The positions are already viewport coordinates, hence the zero origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
      }
      // What the main font lacks, or draws wider than its cells: one character, clipped.
      for (size_t k : fallback) {
        const GridItem& it = items[k];
        const QRect cell = CellRect(it.column, line, it.cells);
        painter.save();
        painter.setClipRect(cell, Qt::IntersectClip);
        painter.setFont(s.normal);
        const QString t = CharText(it.ch);
        const qreal w = QFontMetricsF(s.normal).horizontalAdvance(t);
        const qreal gx = cell.x() + (cell.width() - w) / 2;
        painter.drawText(QPointF(gx, y + s.ascent), t);
        painter.restore();
        // The record holds the cell's left edge here, not the glyph's position as it does above.
        if (paintRecord) paintRecord->push_back({line, it.column, it.cells, it.ch, static_cast<qreal>(cell.x()), true});
      }
      if (IsLinkAttribute(attribute)) {
        const QFontMetrics m(s.underlined);
        // A glyph run carries no underline, so one is filled by hand across the whole run, at
        // least one pixel below the baseline and at least one pixel thick.
        const int uy = y + s.ascent + std::max(1, m.underlinePos());
        painter.fillRect(QRect(x0, uy, x1 - x0, std::max(1, m.lineWidth())), fg);
      }
    }
    i = j;
  }
}

void CTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const Shared& s = Statics();
  const QRect clip = event->rect();
  if (paintRecord) paintRecord->clear();
  // 1. Forget the attribute, select the normal one; erase in the window colour.
  currentAttribute_ = 0;
  SelectAttribute(ATTR_NORMAL);
  painter.fillRect(clip, s.back[ATTR_NORMAL]);
  // 2. The exposed lines.
  const int count = GetLineCount();
  const int first = vpos_ + std::max(clip.top(), 0) / s.lineHeight;
  const int last = std::min(vpos_ + std::max(clip.bottom(), 0) / s.lineHeight, count - 1);
  // 3. Every line with its tail.
  for (int line = first; line <= last; ++line) DrawLine(painter, 0, line, -1, true);
  // 4. The selection in attribute 2.
  TextPos a, b;
  // Painted over the normal lines. In a selection of several lines the first runs from the start
  // column to its end with the tail, the lines between are whole, and the last one stops at the
  // end column without a tail, since its line break is not selected.
  if (GetSelectionRange(&a, &b)) {
    SelectAttribute(ATTR_SELECTION);
    if (a.line == b.line) {
      if (a.line >= first && a.line <= last) DrawLine(painter, a.column, a.line, b.column, false);
    } else {
      if (a.line >= first && a.line <= last) DrawLine(painter, a.column, a.line, -1, true);
      for (int line = std::max(a.line + 1, first); line < b.line && line <= last; ++line)
        DrawLine(painter, 0, line, -1, true);
      if (b.line >= first && b.line <= last) DrawLine(painter, 0, b.line, b.column, false);
    }
    SelectAttribute(ATTR_NORMAL);
  }
  DrawPreedit(painter);
  // 5. The caret.
  const bool caretShown = (hasFocus_ && caretHide_ == 0 && blinkOn_) || dragCaret_ != 0;
  // A drag caret shows regardless of focus, blinking and hiding; shape 2 is grey.
  if (caretShown && IsDrawable(caret_.line)) {
    const QRect r = CaretRect();
    if (r.intersects(clip)) painter.fillRect(r, dragCaret_ == 2 ? QColor(128, 128, 128) : s.text[ATTR_NORMAL]);
  }
}

// For a caret line out of view the rectangle lies left of the viewport, so callers can invalidate
// it without a check of their own.
QRect CTextView::CaretRect() const {
  const Shared& s = Statics();
  if (!IsDrawable(caret_.line)) return QRect(-2 * s.cellWidth, 0, 2, s.lineHeight);
  const QRect cell = CellRect(caret_.column, caret_.line);
  return QRect(cell.x(), cell.y(), 2, s.lineHeight);
}

void CTextView::DrawPreedit(QPainter& painter) {
  if (preedit_.isEmpty()) return;
  const Shared& s = Statics();
  QFont font = s.normal;
  font.setUnderline(true);
  const QFontMetrics m(font);
  // The two extra pixels leave room for the cursor bar at the end.
  const int width = m.horizontalAdvance(preedit_) + 2;
  QRect cell = CellRect(caret_.column, caret_.line);
  int x = cell.x();
  // Shift left so that the end of the overlay stays visible.
  if (x + width > viewport()->width()) x = std::max(0, viewport()->width() - width);
  // In a viewport 640 wide, an overlay 100 wide at x 600 starts at 540; one wider than the
  // viewport starts at 0.
  const QRect r(x, cell.y(), width, s.lineHeight);
  painter.fillRect(r, s.back[ATTR_NORMAL]);
  painter.setFont(font);
  painter.setPen(s.text[ATTR_NORMAL]);
  painter.drawText(QPointF(x, cell.y() + s.ascent), preedit_);
  if (preeditCursor_ >= 0) {
    const int cx = x + m.horizontalAdvance(preedit_.left(preeditCursor_));
    painter.fillRect(QRect(cx, cell.y(), 2, s.lineHeight), s.text[ATTR_NORMAL]);
  }
}

// A cursor attribute of length 0 asks for a hidden cursor, so preeditCursor_ stays -1 and no bar
// is drawn. The caret's line is repainted in full width, because the old overlay may have been
// longer or shifted left.
void CTextView::SetPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes) {
  preedit_ = text;
  preeditCursor_ = -1;
  for (const auto& a : attributes)
    if (a.type == QInputMethodEvent::Cursor && a.length > 0) preeditCursor_ = a.start;
  viewport()->update(0, CellRect(0, caret_.line).y(), viewport()->width(), Statics().lineHeight);
}

QVariant CTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle: {
      const QRect r = IsDrawable(caret_.line)
                          ? CellRect(caret_.column, caret_.line)
                          : QRect(-2 * Statics().cellWidth, 0, Statics().cellWidth, Statics().lineHeight);
      // The answer is in the coordinates of this widget, while CellRect works in those of the
      // viewport.
      return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
    }
    case Qt::ImFont: return Statics().normal;
    // The base view accepts no input method; a view that takes typed text has to answer otherwise.
    case Qt::ImEnabled: return false;
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---------------------------------------------------------------------------
// Caret

void CTextView::HideCaret() {
  // Hides are counted: the caret comes back when ShowCaret has run as often as this, so pairs can
  // be nested. A repaint is asked for just when the count leaves or reaches zero.
  if (caretHide_++ == 0) viewport()->update(CaretRect());
}

void CTextView::ShowCaret() {
  // A surplus call is ignored, which keeps the count from going below zero.
  if (caretHide_ > 0 && --caretHide_ == 0) viewport()->update(CaretRect());
}

void CTextView::BlinkCaret() {
  blinkOn_ = !blinkOn_;
  viewport()->update(CaretRect());
}

void CTextView::SetDragCaret(int shape) {
  viewport()->update(CaretRect());
  dragCaret_ = std::clamp(shape, 0, 2);
  viewport()->update(CaretRect());
}

// The old place is marked before caret_ changes, since CaretRect computes from it; UpdateCaretPos
// sees to the new one. The view does not scroll here, so a caller that needs the caret in sight
// has to call EnsureCaretVisible as well.
void CTextView::SetCaret(TextPos caret) {
  viewport()->update(CaretRect());
  caret_ = caret;
  UpdateCaretPos();
}

// Restarts the visible phase so that a moving caret stays in sight. Without focus nothing is done
// unless the caller insists, and even then the input method is not told.
void CTextView::UpdateCaretPos(bool evenWithoutFocus) {
  if (!hasFocus_ && !evenWithoutFocus) return;
  blinkOn_ = true;
  viewport()->update(CaretRect());
  if (hasFocus_) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void CTextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  hasFocus_ = true;
  // Hides left open from before are dropped; a ShowCaret that belonged to one of them then does
  // nothing.
  caretHide_ = 0;
  blinkOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // The flash time covers one on and one off phase, so 1000 ms toggles every 500. With 0 the timer
  // is not started and the caret stays lit.
  if (flash > 0) blink_.start(flash / 2);
  UpdateCaretPos();
  QGuiApplication::inputMethod()->update(Qt::ImFont | Qt::ImCursorRectangle);
}

void CTextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  // The painting itself happens later, when hasFocus_ is already false, and so wipes the caret.
  viewport()->update(CaretRect());
  hasFocus_ = false;
}

// ---------------------------------------------------------------------------
// Scrolling

void CTextView::SetScrollWidth(int width) {
  scrollWidth_ = std::max(width, 0);
  UpdateScrollBars();
}

// Recomputes the layout from client size, cell size and line count, then brings the bars and
// positions in line with it. Changing a bar's policy can resize the viewport, and resizeEvent
// calls this again; updatingBars_ cuts that recursion off.
void CTextView::UpdateScrollBars() {
  if (updatingBars_) return;
  updatingBars_ = true;
  const Shared& s = Statics();
  // The client without bars (maximumViewportSize already takes off a bar that is on).
  const QSize client = contentsRect().size();
  const int vExtent = verticalScrollBar()->sizeHint().width();
  const int hExtent = horizontalScrollBar()->sizeHint().height();
  scrollHeight_ = GetLineCount();
  layout_ = qvtext::ComputeScrollLayout(client.width(), client.height(), vExtent, hExtent, {s.cellWidth, s.lineHeight},
                                        scrollWidth_, scrollHeight_);
  // Only what changed: a policy set again lays the children out and a step
  // set again repaints the bar, which typing would do on every key.
  const Qt::ScrollBarPolicy hPolicy = layout_.horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  const Qt::ScrollBarPolicy vPolicy = layout_.verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (horizontalScrollBarPolicy() != hPolicy) setHorizontalScrollBarPolicy(hPolicy);
  if (verticalScrollBarPolicy() != vPolicy) setVerticalScrollBarPolicy(vPolicy);
  auto setBar = [](QScrollBar* bar, int maximum, int page) {
    if (bar->minimum() != 0 || bar->maximum() != maximum) bar->setRange(0, maximum);
    if (bar->pageStep() != page) bar->setPageStep(page);
    if (bar->singleStep() != 1) bar->setSingleStep(1);
  };
  setBar(horizontalScrollBar(), layout_.maxHorizontal, std::max(layout_.pageColumns, 1));
  setBar(verticalScrollBar(), layout_.maxVertical, std::max(layout_.pageLines, 1));
  // Read back from the bars, because a smaller range may have pulled their values down.
  hpos_ = horizontalScrollBar()->value();
  vpos_ = verticalScrollBar()->value();
  // Compared with the new maximum: when added lines raise it from 80 to 81 while the view is at
  // 80, the flag turns true. A caller that wants to keep following the end has to look at the flag
  // before this call.
  scrolledBack_ = vpos_ < layout_.maxVertical;
  updatingBars_ = false;
}

void CTextView::resizeEvent(QResizeEvent* event) {
  HideCaret();
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  ShowCaret();
}

void CTextView::scrollContentsBy(int dx, int dy) {
  // dx, dy are the content moves in cells and lines (negative = the view moves on).
  const Shared& s = Statics();
  // The bar has moved but the picture has not; whoever called SetVerticalPosQuiet has to see to
  // the repainting.
  if (quietScroll_) {
    vpos_ = verticalScrollBar()->value();
    return;
  }
  // Marked while hpos_ and vpos_ still describe the old place, because CaretRect computes from
  // them.
  viewport()->update(CaretRect());
  hpos_ = horizontalScrollBar()->value();
  vpos_ = verticalScrollBar()->value();
  if (dy != 0) scrolledBack_ = vpos_ < layout_.maxVertical;
  // A move shorter than a page shifts the pixels that stay in view and leaves the uncovered strip
  // to be painted; a longer jump redraws everything. So does any move during a preedit, whose
  // overlay would otherwise be shifted along with the text.
  const bool withinPage =
      std::abs(dx) < std::max(layout_.pageColumns, 1) && std::abs(dy) < std::max(layout_.pageLines, 1);
  if (!withinPage || !preedit_.isEmpty()) {
    viewport()->update();
  } else {
    const QRect all = viewport()->rect();
    // The strip one cell wide at the left edge is left out of sideways moves.
    if (dx != 0)
      viewport()->scroll(dx * s.cellWidth, 0, QRect(s.cellWidth, 0, all.width() - s.cellWidth, all.height()));
    if (dy != 0) viewport()->scroll(0, dy * s.lineHeight);
  }
  UpdateCaretPos();
}

// A bar whose value changes calls scrollContentsBy, which updates the positions and the picture.
// The limits come from layout_, so after a change of the text UpdateScrollBars has to run first.
void CTextView::SetScrollPositions(int column, int line, bool) {
  horizontalScrollBar()->setValue(std::clamp(column, 0, layout_.maxHorizontal));
  verticalScrollBar()->setValue(std::clamp(line, 0, layout_.maxVertical));
}

// Moves the view's vertical position without touching the picture or scrolledBack_; quietScroll_
// makes scrollContentsBy stop early.
void CTextView::SetVerticalPosQuiet(int line) {
  // Through the bar's signal, so that the scroll area keeps its own offset.
  quietScroll_ = true;
  verticalScrollBar()->setValue(std::clamp(line, 0, layout_.maxVertical));
  quietScroll_ = false;
  vpos_ = verticalScrollBar()->value();
}

void CTextView::ScrollTo(int column, int line) {
  // scrollContentsBy chooses between moving pixels and redrawing everything.
  SetScrollPositions(column, line, true);
}

// Positive values go towards the end of the text. A text that needs no vertical bar does not move.
void CTextView::ScrollVertical(int delta) {
  if (!layout_.verticalBar || delta == 0) return;
  verticalScrollBar()->setValue(std::clamp(vpos_ + delta, 0, layout_.maxVertical));
}

void CTextView::EnsureCaretVisible(bool evenWithoutFocus) {
  // Runs before the focus test, so that the bars follow the text in a view without focus too.
  UpdateScrollBars();
  if (!hasFocus_ && !evenWithoutFocus) return;
  int h = hpos_, v = vpos_;
  qvtext::EnsureVisiblePositions(caret_, layout_, &h, &v);
  if (h != hpos_ || v != vpos_) ScrollTo(h, v);
  UpdateCaretPos(evenWithoutFocus);
}

// Repaints the box around two cells given in any order, or the whole viewport when either line is
// out of view.
void CTextView::RedrawRange(int column1, int line1, int column2, int line2) {
  if (!IsDrawable(line1) || !IsDrawable(line2)) {
    viewport()->update();
    return;
  }
  const QRect a = CellRect(std::min(column1, column2), std::min(line1, line2));
  const QRect b = CellRect(std::max(column1, column2), std::max(line1, line2));
  viewport()->update(a.united(b));
}

void CTextView::RedrawLines(int first, int last) {
  if (first > last) std::swap(first, last);
  const Shared& s = Statics();
  const int top = std::max(first, vpos_);
  const int bottom = std::min(last, vpos_ + layout_.pageLines + 1);
  if (top > bottom) return;
  viewport()->update(0, (top - vpos_) * s.lineHeight, viewport()->width(), (bottom - top + 1) * s.lineHeight);
}

void CTextView::wheelEvent(QWheelEvent* event) {
  // Accepted even when nothing scrolls, so that the event does not go on to the parent.
  // wheelRemainder_ outlives the event, which lets turns too small for a whole line add up.
  event->accept();
  if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
  const int move = qvtext::WheelScroll(&wheelRemainder_, event->angleDelta().y(), GetWheelScrollLines(), layout_);
  if (move != 0) ScrollVertical(move);
}

// ---------------------------------------------------------------------------
// Selection

bool CTextView::GetSelectionRange(TextPos* start, TextPos* end) const {
  // A plain click leaves anchor and end on the same cell with hasSelection_ set; that counts as no
  // selection. Otherwise the ends come out in text order, whichever way the user dragged. On false
  // the outputs are untouched.
  if (!hasSelection_ || anchor_ == selEnd_) return false;
  const auto s = qvtext::OrderSelection(anchor_, selEnd_);
  *start = s.start;
  *end = s.end;
  return true;
}

bool CTextView::IsInSelection(TextPos p) const {
  TextPos a, b;
  return GetSelectionRange(&a, &b) && qvtext::InSelection({a, b}, p);
}

void CTextView::ClearSelection() {
  TextPos a, b;
  // The range has to be read before the flag is cleared, or the lines to repaint would be unknown.
  const bool had = GetSelectionRange(&a, &b);
  hasSelection_ = false;
  if (had) RedrawLines(a.line, b.line);
}

// The two ends keep the order given, as the anchor is the side that stays put when the selection
// is extended. The old range is repainted as well as the new one, so that lines that drop out lose
// their colour.
void CTextView::SetSelection(TextPos anchor, TextPos end) {
  TextPos a0, b0;
  const bool had = GetSelectionRange(&a0, &b0);
  anchor_ = anchor;
  selEnd_ = end;
  hasSelection_ = true;
  TextPos a, b;
  if (GetSelectionRange(&a, &b)) RedrawLines(a.line, b.line);
  if (had) RedrawLines(a0.line, b0.line);
}

std::string CTextView::GetSelectionText() const {
  TextPos a, b;
  if (!GetSelectionRange(&a, &b)) return {};
  return qvtext::SelectionText(*this, {a, b});
}

std::optional<std::string> CTextView::CopyQuotedText(int fromLine) {
  // A selection wins over fromLine, which counts just when nothing is selected.
  TextPos a, b;
  if (GetSelectionRange(&a, &b)) return CopySelection(true);
  return qvtext::CopyQuotedLines(*this, fromLine, CurrentEditorSettings()->prefix);
}

void CTextView::Copy(bool quote) {
  // The text first: the clipboard is replaced only when there is something to put there.
  const std::optional<std::string> text = CopySelection(quote);
  if (!text) return;
  // Other programs get Unicode text, while the private type keeps the exact CP932 bytes. The
  // clipboard takes over the object, so it is not deleted here.
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(qv::Cp932ToUtf8(*text)));
  data->setData(QString::fromLatin1(kCp932MimeType), QByteArray(text->data(), static_cast<qsizetype>(text->size())));
  QGuiApplication::clipboard()->setMimeData(data);
  ClearSelection();
}

// ---------------------------------------------------------------------------
// Mouse

void CTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const Shared& s = Statics();
  const QPoint p = event->position().toPoint();
  // Has to come before ClearSelection: a press that may start a drag needs the selection intact.
  if (BeginDragPress(p)) return;
  lastPoint_ = p;
  ClearSelection();
  // With -1 no column is remembered, so the next vertical move starts from the column clicked.
  rememberedColumn_ = -1;
  wordSelectMode_ = false;
  lineSelectMode_ = false;
  // The leftmost cell width selects whole lines, as long as the view is not scrolled sideways.
  if (p.x() < s.cellWidth && hpos_ == 0) {
    const TextPos cell = qvtext::PixelToCell(p.x(), p.y(), hpos_, vpos_, {s.cellWidth, s.lineHeight});
    const int line = std::clamp(cell.line, 0, std::max(GetLineCount() - 1, 0));
    if (GetLineCount() > 0) {
      lineSelectMode_ = true;
      lineSelectAnchor_ = lineSelectCurrent_ = line;
      const auto sel = qvtext::LineSelection(line, line);
      SetSelection(sel.start, sel.end);
    }
  } else {
    TextPos cell = qvtext::PixelToCell(p.x(), p.y(), hpos_, vpos_, {s.cellWidth, s.lineHeight});
    // On a locked line the press goes to the present caret cell, from which a drag can still
    // select. Elsewhere the cell is brought into the text and off the second byte of a two-byte
    // character.
    if (IsCaretLocked(cell.line)) {
      cell = GetCaretCell();
    } else {
      cell = ClampPosition(cell);
      cell.column = qvtext::StepOffTrail(ExpandTabs(0, GetLine(cell.line)), cell.column);
    }
    SetCaret(cell);
    // An empty selection for TrackPointer to widen; it has nothing to repaint, so SetSelection is
    // not needed.
    anchor_ = selEnd_ = cell;
    hasSelection_ = true;
  }
  tracking_ = true;
  setFocus(Qt::MouseFocusReason);
  UpdateCaretPos();
}

// Extends the selection to a point in the mode the press set: by lines, by words or by cells.
// Moves, the release and the auto-scroll timer call it, and the point may lie outside the
// viewport, which is why the cell or line is clamped. The caret follows in cell mode; in the other
// two it stays where it was.
void CTextView::TrackPointer(QPoint point) {
  const Shared& s = Statics();
  lastPoint_ = point;
  TextPos cell = qvtext::PixelToCell(point.x(), point.y(), hpos_, vpos_, {s.cellWidth, s.lineHeight});
  if (lineSelectMode_) {
    const int count = GetLineCount();
    if (count <= 0) return;
    lineSelectCurrent_ = std::clamp(cell.line, 0, count - 1);
    const auto sel = qvtext::LineSelection(lineSelectAnchor_, lineSelectCurrent_);
    SetSelection(sel.start, sel.end);
    return;
  }
  cell = ClampPosition(cell);
  cell.column = qvtext::StepOffTrail(ExpandTabs(0, GetLine(cell.line)), cell.column);
  if (wordSelectMode_) {
    const auto sel = qvtext::ExtendByWord(*this, wordStart_, wordEnd_, cell);
    SetSelection(sel.start, sel.end);
    return;
  }
  // Moves within one cell change nothing, so no repaint is asked for.
  if (cell == selEnd_) return;
  SetSelection(anchor_, cell);
  SetCaret(cell);
}

void CTextView::mouseMoveEvent(QMouseEvent* event) {
  const Shared& s = Statics();
  const QPoint p = event->position().toPoint();
  viewport()->setCursor(p.x() < s.cellWidth && !IsOverDragSelection(p) ? s.lineSelect : QCursor(Qt::ArrowCursor));
  if (dragPress_ && (event->buttons() & Qt::LeftButton)) {
    if ((p - dragPressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared first, so that a move arriving while the drag runs cannot start a second one.
      dragPress_ = false;
      StartTextDrag();
    }
    return;
  }
  if (!tracking_ || !(event->buttons() & Qt::LeftButton)) return;
  TrackPointer(p);
  // A line cut off at the bottom counts as outside: with 20 page lines of 16 pixels, y from 320 on
  // starts the timer.
  const bool outside = p.y() < 0 || p.y() >= layout_.pageLines * s.lineHeight;
  if (outside && !autoScroll_.isActive()) autoScroll_.start();
  if (!outside) autoScroll_.stop();
}

void CTextView::AutoScrollTick() {
  // A resting pointer sends no move events. Each tick therefore scrolls one line and then tracks
  // the last point again, which extends the selection over the text that has come under it.
  if (!tracking_) {
    autoScroll_.stop();
    return;
  }
  const Shared& s = Statics();
  if (lastPoint_.y() < 0) ScrollVertical(-1);
  else if (lastPoint_.y() >= layout_.pageLines * s.lineHeight) ScrollVertical(1);
  else {
    autoScroll_.stop();
    return;
  }
  TrackPointer(lastPoint_);
}

void CTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragPress_ && event->button() == Qt::LeftButton) {
    // Released without a drag: as a drop onto the own selection.
    dragPress_ = false;
    ClearSelection();
    SetCaret(dragPressCell_);
    return;
  }
  if (event->button() != Qt::LeftButton || !tracking_) return QAbstractScrollArea::mouseReleaseEvent(event);
  // The release point counts too, as the last move may have ended in another cell.
  TrackPointer(event->position().toPoint());
  tracking_ = false;
  autoScroll_.stop();
}

// Selects the word under the pointer and leaves word mode on, so that moving on before the release
// extends the selection by words. In the left strip it just drops the selection that the first
// click made.
void CTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Shared& s = Statics();
  const QPoint p = event->position().toPoint();
  ClearSelection();
  if (p.x() < s.cellWidth) return;
  TextPos cell = ClampPosition(qvtext::PixelToCell(p.x(), p.y(), hpos_, vpos_, {s.cellWidth, s.lineHeight}));
  const std::string line = ExpandTabs(0, GetLine(cell.line));
  int start = 0, end = 0;
  qvtext::WordBounds(line, cell.column, &start, &end);
  wordStart_ = {start, cell.line};
  wordEnd_ = {end, cell.line};
  SetSelection(wordStart_, wordEnd_);
  SetCaret(wordEnd_);
  wordSelectMode_ = true;
  lineSelectMode_ = false;
  tracking_ = true;
  setFocus(Qt::MouseFocusReason);
}

bool CTextView::viewportEvent(QEvent* event) {
  // A later move outside the page with the button held starts the timer again.
  if (event->type() == QEvent::Leave) autoScroll_.stop();
  return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------------------
// Keys and commands

void CTextView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // With Ctrl the arrows leave id at 0 and reach the scrolling code below. The page keys ignore
  // Ctrl, while Home and End take it to mean the start and end of the whole text.
  UINT id = 0;
  switch (event->key()) {
    case Qt::Key_Down: id = ctrl ? 0 : shift ? ID_SELECT_DOWN : ID_CARET_DOWN; break;
    case Qt::Key_Up: id = ctrl ? 0 : shift ? ID_SELECT_UP : ID_CARET_UP; break;
    case Qt::Key_Right: id = ctrl ? 0 : shift ? ID_SELECT_RIGHT : ID_CARET_RIGHT; break;
    case Qt::Key_Left: id = ctrl ? 0 : shift ? ID_SELECT_LEFT : ID_CARET_LEFT; break;
    case Qt::Key_PageDown: id = shift ? ID_SELECT_PAGE_DOWN : ID_CARET_PAGE_DOWN; break;
    case Qt::Key_PageUp: id = shift ? ID_SELECT_PAGE_UP : ID_CARET_PAGE_UP; break;
    case Qt::Key_Home:
      id = ctrl ? (shift ? ID_SELECT_TEXT_START : ID_CARET_TEXT_START) : (shift ? ID_SELECT_HOME : ID_CARET_HOME);
      break;
    case Qt::Key_End:
      id = ctrl ? (shift ? ID_SELECT_TEXT_END : ID_CARET_TEXT_END) : (shift ? ID_SELECT_END : ID_CARET_END);
      break;
    default: break;
  }
  if (id) {
    OnCaretCommand(id);
    return;
  }
  // Ctrl with the arrows scrolls, only in a direction with a bar.
  if (ctrl) {
    switch (event->key()) {
      case Qt::Key_Down: ScrollVertical(1); return;
      case Qt::Key_Up: ScrollVertical(-1); return;
      case Qt::Key_Right:
        if (layout_.horizontalBar) horizontalScrollBar()->setValue(hpos_ + 1);
        return;
      case Qt::Key_Left:
        if (layout_.horizontalBar) horizontalScrollBar()->setValue(hpos_ - 1);
        return;
      default: break;
    }
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void CTextView::OnCaretCommand(UINT command) {
  HideCaret();
  const bool horizontal = IsHorizontalCommand(command);
  TextPos from = caret_;
  // Vertical moves start from the remembered column, so short lines on the way do not narrow it:
  // from column 30 onto a line of 10 the caret may land at 10, yet the next move starts from 30
  // again.
  if (!horizontal && rememberedColumn_ >= 0) from.column = rememberedColumn_;
  TextPos moved = MoveCaret(from, layout_.pageColumns, layout_.pageLines, command);
  // caret_ still holds the place before the move here, and its column is the one to keep. This has
  // to stay ahead of SetCaret.
  if (horizontal) rememberedColumn_ = moved.column;
  else if (rememberedColumn_ < 0) rememberedColumn_ = caret_.column;
  const TextPos old = caret_;
  if (IsSelectCommand(command)) {
    TextPos a, b;
    // The first selecting move fixes the anchor where the caret stood; later ones keep it.
    if (!GetSelectionRange(&a, &b)) anchor_ = old;
    SetSelection(anchor_, moved);
  } else {
    ClearSelection();
  }
  SetCaret(moved);
  const bool pageDown = command == ID_CARET_PAGE_DOWN || command == ID_SELECT_PAGE_DOWN;
  const bool pageUp = command == ID_CARET_PAGE_UP || command == ID_SELECT_PAGE_UP;
  // A page move shifts the view by a page as well, so the caret tends to keep its height in the
  // window. Other moves leave the scrolling to EnsureCaretVisible.
  if (pageDown || pageUp) {
    ScrollVertical(pageDown ? layout_.pageLines : -layout_.pageLines);
    UpdateCaretPos();
  } else {
    EnsureCaretVisible();
  }
  ShowCaret();
}

bool CTextView::HasCommand(UINT id) const {
  return id == ID_TEXT_COPY || id == ID_TEXT_COPY_QUOTED || id == ID_FILE_PAGE_SETUP || id == ID_FILE_PRINT ||
         IsCaretCommand(id);
}

void CTextView::OnCommand(UINT id) {
  if (id == ID_TEXT_COPY) Copy(false);
  else if (id == ID_TEXT_COPY_QUOTED) Copy(true);
  else if (id == ID_FILE_PAGE_SETUP) OnPageSetup();
  else if (id == ID_FILE_PRINT) OnFilePrint();
  else if (IsCaretCommand(id)) OnCaretCommand(id);
}

// True says that the id was dealt with here; print and caret commands get false and no state from
// this method.
bool CTextView::OnUpdateCommand(gui::CmdUI& ui) {
  TextPos a, b;
  if (ui.id == ID_TEXT_COPY || ui.id == ID_TEXT_COPY_QUOTED) {
    ui.Enable(GetSelectionRange(&a, &b));
    return true;
  }
  if (ui.id == ID_FILE_PAGE_SETUP) {
    ui.Enable(GetDocument() != nullptr);  // the document keeps the page setup
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Search

bool CTextView::FindText(const std::string& text, bool down, bool matchCase) {
  if (window()->isMinimized()) window()->showNormal();
  window()->activateWindow();
  qvtext::FindContext context;
  TextPos a, b;
  context.hasSelection = GetSelectionRange(&a, &b);
  context.selection = {a, b};
  // Judged by the first line of the selection alone; without a vertical bar the whole text is in
  // view.
  context.selectionVisible =
      context.hasSelection && (!layout_.verticalBar || (a.line >= vpos_ && a.line < vpos_ + layout_.pageLines));
  context.scrolledBack = scrolledBack_;
  context.verticalBar = layout_.verticalBar;
  context.firstVisibleLine = vpos_;
  context.pageLines = layout_.pageLines;
  // The search gets the selection and the visible lines to choose its starting place from. A hit
  // becomes the new selection, which the next call passes in again; the caret does not move.
  const auto result = qvtext::FindInSource(*this, {text, down, matchCase}, context);
  if (!result.found) return false;
  SetSelection(result.range.start, result.range.end);
  const int line = result.range.start.line;
  // The view stays put when the hit is on the starting line or already on the page.
  if (!result.onStartLine && (line < vpos_ || line >= vpos_ + layout_.pageLines))
    ScrollTo(hpos_, qvtext::FindScrollPosition(line, layout_));
  return true;
}

bool CTextView::FindNext(const std::string& text, bool down, bool matchCase) {
  // Stored before the search, so that a text that is not found is remembered as well.
  LastSearch& last = TheLastSearch();
  last.text = text;
  last.down = down;
  last.matchCase = matchCase;
  if (FindText(text, down, matchCase)) return true;
  ReportNotFound(text);
  return false;
}

void CTextView::ReportNotFound(const std::string& text) {
  // Without a document the beep is the sole notice.
  if (CNifDoc* doc = GetDocument()) doc->AddEventFormatted(kIdsNotFound, text);
  qv::Ui().MessageBeep(0);
}
