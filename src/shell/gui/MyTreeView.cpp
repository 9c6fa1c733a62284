/*
 * Draws a state image at the left of tree items, holds label edits to a byte limit, and adds mouse
 * handling and expand commands to a tree view. StateRect supplies one rectangle for both painting
 * and hit testing, and the delegate shifts text and editor right by the same width. The view
 * raises userInput_ around mouse and key handling, so that code run from a change of the current
 * item can tell the user's input from a selection made by the program. Expansion passes through
 * ExpandItem, which lets a lazy model fetch its children first.
 */
#include "shell/gui/MyTreeView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"

namespace {

// A model that does not answer the role yields an empty QVariant, which converts to 0, the same as
// no image.
int StateOf(const QModelIndex& index) { return index.isValid() ? index.data(kStateImageRole).toInt() : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The delegate

QString CutToCp932Bytes(const QString& text, int limit) {
  // Takes whole characters until the next one would pass the limit. With a limit of 5 and three
  // characters of 2 bytes, the count goes 2, 4, and then 6 stops the loop, leaving two characters.
  QString out;
  int bytes = 0;
  for (int i = 0; i < text.size();) {
    // A surrogate pair is taken as one character, so that a cut does not leave half of it behind.
    const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    const std::optional<std::string> encoded = gui::ToCp932(ch);
    // A character without a CP932 form still counts, as 2 bytes, so the loop goes on past it.
    const int size = encoded ? static_cast<int>(encoded->size()) : 2;
    if (bytes + size > limit) break;
    bytes += size;
    out += ch;
    i += n;
  }
  return out;
}

QRect StateImageDelegate::StateRect(const QRect& item, int state) {
  if (state <= 0) return {};
  // Centred vertically: a row 4 pixels taller than the cell puts the image 2 pixels down.
  return QRect(item.left(), item.top() + (item.height() - ImageStrip::kCell) / 2, ImageStrip::kCell, ImageStrip::kCell);
}

void StateImageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int state = StateOf(index);
  QStyleOptionViewItem rest(option);
  if (state > 0) {
    if (images_) {
      const QPixmap image = images_->Image(state);
      if (!image.isNull()) painter->drawPixmap(StateRect(option.rect, state).topLeft(), image);
    }
    // The room is kept even when the strip is missing or the image is null, so the text stays
    // where sizeHint and the editor expect it.
    rest.rect.setLeft(option.rect.left() + ImageStrip::kCell + kGap);
  }
  // The drop target borrows the look of a selected item; the selection itself is not touched.
  if (dropTarget.isValid() && dropTarget == index) rest.state |= QStyle::State_Selected;
  QStyledItemDelegate::paint(painter, rest, index);
}

QSize StateImageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // Must add the same width that paint takes away, or the label would be cut short.
  if (StateOf(index) > 0) size.rwidth() += ImageStrip::kCell + kGap;
  return size;
}

void StateImageDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  QStyleOptionViewItem rest(option);
  if (StateOf(index) > 0) rest.rect.setLeft(option.rect.left() + ImageStrip::kCell + kGap);
  QStyledItemDelegate::updateEditorGeometry(editor, rest, index);
}

QWidget* StateImageDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    const int limit = limit_;
    // textEdited is not emitted by setText, so the correction does not call this slot again. The
    // editor is the connection's context, which ends the connection with it; the limit is the one
    // in force when editing began.
    QObject::connect(line, &QLineEdit::textEdited, line, [line, limit](const QString& text) {
      const QString cut = CutToCp932Bytes(text, limit);
      if (cut != text) line->setText(cut);
    });
  }
  return editor;
}

void StateImageDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return QStyledItemDelegate::setModelData(editor, model, index);
  // Cut once more, because text put into the editor by the program does not pass through
  // textEdited.
  model->setData(index, CutToCp932Bytes(line->text(), limit_), Qt::EditRole);
}

// ---------------------------------------------------------------------------
// The view

CMyTreeView::CMyTreeView(QWidget* parent) : QTreeView(parent), delegate_(new StateImageDelegate(this)) {
  // The view does not take ownership of a delegate; the parent given at construction deletes it.
  setItemDelegate(delegate_);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(true);
}

bool CMyTreeView::HitStateImage(const QPoint& pos, QModelIndex* index) const {
  const QModelIndex at = indexAt(pos);
  // The item is handed back even when the position misses its image. Without an image the
  // rectangle is empty and contains nothing.
  if (index) *index = at;
  if (!at.isValid()) return false;
  return StateImageDelegate::StateRect(visualRect(at), StateOf(at)).contains(pos);
}

void CMyTreeView::mousePressEvent(QMouseEvent* event) {
  QModelIndex at;
  if (event->button() == Qt::LeftButton && HitStateImage(event->position().toPoint(), &at)) {
    // The time is kept so that a double click delivered with the same stamp does not act a second
    // time. The press stops here, so it neither toggles the branch nor starts a drag.
    statePress_ = event->timestamp();
    ++userInput_;
    setCurrentIndex(at);
    --userInput_;
    OnStateImageClick(at);
    event->accept();
    return;
  }
  // A counter and not a flag, so that nested handling does not end the outer one's mark too early.
  ++userInput_;
  QTreeView::mousePressEvent(event);
  --userInput_;
}

void CMyTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on the state image is one more click there; it never
  // expands. Qt sends the second press before the double click, with the
  // same time: then that press has acted already.
  QModelIndex at;
  if (event->button() == Qt::LeftButton && HitStateImage(event->position().toPoint(), &at)) {
    if (event->timestamp() != statePress_) {
      ++userInput_;
      setCurrentIndex(at);
      --userInput_;
      OnStateImageClick(at);
    }
    event->accept();
    return;
  }
  ++userInput_;
  QTreeView::mouseDoubleClickEvent(event);
  --userInput_;
}

void CMyTreeView::keyPressEvent(QKeyEvent* event) {
  ++userInput_;
  QTreeView::keyPressEvent(event);
  --userInput_;
}

bool CMyTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool started = QTreeView::edit(index, trigger, event);
  // The base can answer true without an open editor, for example when the delegate took the event,
  // so the state is checked as well.
  if (started && state() == QAbstractItemView::EditingState) labelEditing_ = true;
  return started;
}

void CMyTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Cleared before the base call: a hint to edit the next item opens a new editor inside it, and
  // edit() then sets the flag again.
  labelEditing_ = false;
  QTreeView::closeEditor(editor, hint);
}

void CMyTreeView::ExpandItem(const QModelIndex& index) {
  if (!index.isValid() || !model()) return;
  // Before the fetch a lazy model reports no rows, and the test below would leave the item closed.
  if (model()->canFetchMore(index)) model()->fetchMore(index);
  if (model()->rowCount(index) > 0) expand(index);
}

void CMyTreeView::ExpandBelow(const QModelIndex& index) {
  ExpandItem(index);
  // Counted after ExpandItem, which may just have created these rows.
  const int rows = model()->rowCount(index);
  for (int row = 0; row < rows; ++row) {
    const QModelIndex child = model()->index(row, 0, index);
    if (model()->hasChildren(child)) ExpandBelow(child);
  }
}

void CMyTreeView::ExpandAllFolders() {
  if (!model()) return;
  // Only the first top-level row is expanded, as the root of the whole tree.
  const QModelIndex root = model()->index(0, 0);
  if (!root.isValid()) return;
  setUpdatesEnabled(false);
  ExpandBelow(root);
  setUpdatesEnabled(true);
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

void CMyTreeView::ExpandCaretFolder() {
  const QModelIndex caret = currentIndex();
  if (!caret.isValid()) return;
  setUpdatesEnabled(false);
  ExpandBelow(caret);
  setUpdatesEnabled(true);
  setCurrentIndex(caret);
  scrollTo(caret);
}

bool CMyTreeView::HasCommand(UINT id) const {
  return id == kCmdParentFolder || id == kCmdRename || id == kCmdExpandAll || id == kCmdExpandHere;
}

void CMyTreeView::OnCommand(UINT id) {
  switch (id) {
    case kCmdParentFolder: {
      const QModelIndex parent = currentIndex().parent();
      if (parent.isValid()) setCurrentIndex(parent);
      break;
    }
    case kCmdRename:
      if (currentIndex().isValid()) edit(currentIndex());
      break;
    case kCmdExpandAll: ExpandAllFolders(); break;
    case kCmdExpandHere: ExpandCaretFolder(); break;
    default: break;
  }
}

bool CMyTreeView::OnUpdateCommand(gui::CmdUI& ui) {
  switch (ui.id) {
    case kCmdParentFolder:
    case kCmdRename: ui.Enable(true); return true;
    // The result says that the id is answered here; whether the command is enabled goes to ui
    // separately.
    case kCmdExpandAll: ui.Enable(model() && model()->index(0, 0).isValid()); return true;
    case kCmdExpandHere: ui.Enable(currentIndex().isValid()); return true;
    default: return false;
  }
}
