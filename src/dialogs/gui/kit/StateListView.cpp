/*
 * Sorts mouse input on a tree view by where it lands. The press and double-click handlers both ask
 * OnStateImage, which tests the point against the rectangle the delegate gives for the row's first
 * column. A hit goes to the toggle callback, a double click elsewhere on a row to the action
 * callback, and the row is made current before either runs. Painting stays with the base class and
 * the delegate, except for the box added on top in drawRow.
 */
#include "dialogs/gui/kit/StateListView.h"

#include <QMouseEvent>
#include <QPainter>

#include "shell/gui/MyTreeView.h"
#include "shell/gui/base/ImageStrip.h"

static_assert(CStateListView::kStateRole == kStateImageRole);

CStateListView::CStateListView(QWidget* parent) : QTreeView(parent), delegate_(new StateImageDelegate(this)) {
  setItemDelegate(delegate_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Labels are edited only by F2 (or the owner's edit()); a double click is the row's action.
  setEditTriggers(QAbstractItemView::EditKeyPressed);
}

void CStateListView::SetStateImages(const ImageStrip* images) {
  images_ = images;
  delegate_->SetStateImages(images);
  viewport()->update();
}

void CStateListView::SetLabelLimit(int bytes) { delegate_->SetLabelLimit(bytes); }

QRect CStateListView::StateImageRect(const QModelIndex& index) const {
  if (!index.isValid() || !model()) return {};
  // An index from another column is moved to column 0, so a whole row shares one state rectangle.
  const QModelIndex first = index.sibling(index.row(), 0);
  return StateImageDelegate::StateRect(visualRect(first), first.data(kStateRole).toInt());
}

// *row is filled even when the result is false: the double-click handler then uses it as the row
// for the action. Below the last row it is invalid.
bool CStateListView::OnStateImage(const QPoint& pos, QModelIndex* row) const {
  const QModelIndex at = indexAt(pos);
  *row = at.isValid() ? at.sibling(at.row(), 0) : QModelIndex();
  return at.isValid() && StateImageRect(at).contains(pos);
}

void CStateListView::mousePressEvent(QMouseEvent* event) {
  QModelIndex row;
  if (event->button() == Qt::LeftButton && OnStateImage(event->position().toPoint(), &row)) {
    statePress_ = event->timestamp();
    setCurrentIndex(row);
    if (toggle_) toggle_(row);
    event->accept();
    return;
  }
  QTreeView::mousePressEvent(event);
}

void CStateListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QModelIndex row;
  if (event->button() != Qt::LeftButton) return QTreeView::mouseDoubleClickEvent(event);
  if (OnStateImage(event->position().toPoint(), &row)) {
    // One more click on the state image. Qt sends the second press before the
    // double click with the same time: then that press has toggled already.
    if (event->timestamp() != statePress_) {
      // After a press recorded at 1000, a double click stamped 1200 toggles again, while one
      // stamped 1000 skips this block.
      setCurrentIndex(row);
      if (toggle_) toggle_(row);
    }
    event->accept();
    return;
  }
  event->accept();
  if (!row.isValid()) return;
  setCurrentIndex(row);
  if (action_) action_(row);
}

void CStateListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QTreeView::drawRow(painter, option, index);
  const int state = index.sibling(index.row(), 0).data(kStateRole).toInt();
  // With no strip set, a positive state always gets the box; 0 means no mark.
  if (state <= 0 || (images_ && !images_->Image(state).isNull())) return;
  const QRect cell = StateImageRect(index);
  painter->save();
  painter->setPen(QColor(64, 64, 64));
  painter->setBrush(Qt::white);
  painter->drawRect(cell.left() + 2, cell.top() + 2, 11, 11);
  if (state == kStateOn) {
    painter->setPen(QPen(QColor(0, 96, 0), 2));
    const QPoint at = cell.topLeft();
    painter->drawPolyline(QPolygon({at + QPoint(4, 8), at + QPoint(7, 11), at + QPoint(12, 4)}));
  }
  painter->restore();
}
