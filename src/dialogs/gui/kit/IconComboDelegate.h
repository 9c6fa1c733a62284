// The drawing of the owner-drawn drop-down lists: an icon of an image list
// at (left + 2, top + 2), the text from 20 pixels, vertically centred and
// clipped, the selection colours and a focus rectangle; rows at least 18
// pixels high. The "none" item shows "(なし)".
#pragma once

#include <QStyledItemDelegate>

class ImageStrip;

class CIconComboDelegate final : public QStyledItemDelegate {
 public:
  // An item's image index (-1: no icon) and whether it is the "none" item.
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kNoneRole = Qt::UserRole + 2;

  CIconComboDelegate(const ImageStrip* images, QObject* parent) : QStyledItemDelegate(parent), images_(images) {}

  // The text drawn for an item.
  static QString TextOf(const QModelIndex& index);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const ImageStrip* images_;
};
