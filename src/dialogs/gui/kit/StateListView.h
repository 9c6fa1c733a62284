// A list of rows with state images (the enable marks of the settings lists):
// a click or a double click on a row's state image toggles it, a double click
// elsewhere on a row runs the row's action, F2 edits the label in place and
// Esc cancels the edit. What a toggle or an action means is the owner's.
// A state the image strip has no picture for is drawn as a box, ticked for
// the on mark.
#pragma once

#include <QTreeView>

#include <functional>

class ImageStrip;
class StateImageDelegate;

class CStateListView final : public QTreeView {
 public:
  // The model's state image of a row's first column (int, 0: none); the
  // same role as the browser trees'.
  static constexpr int kStateRole = Qt::UserRole + 1;
  // The on and off marks of the settings lists.
  static constexpr int kStateOn = 15;
  static constexpr int kStateOff = 2;

  using RowHandler = std::function<void(const QModelIndex& row)>;

  explicit CStateListView(QWidget* parent = nullptr);

  void SetStateImages(const ImageStrip* images);
  // The longest label in CP932 bytes; a longer edit is cut on a whole character.
  void SetLabelLimit(int bytes);
  // The row's first-column index is passed to each handler.
  void SetToggleHandler(RowHandler toggle) { toggle_ = std::move(toggle); }
  void SetActionHandler(RowHandler action) { action_ = std::move(action); }

  // Where a row's state image stands (viewport coordinates; empty without one).
  QRect StateImageRect(const QModelIndex& index) const;
  bool IsEditingLabel() const { return state() == QAbstractItemView::EditingState; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool OnStateImage(const QPoint& pos, QModelIndex* row) const;

  StateImageDelegate* delegate_;
  const ImageStrip* images_ = nullptr;
  RowHandler toggle_;
  RowHandler action_;
  quint64 statePress_ = 0;  // time of the last press on a state image
};
