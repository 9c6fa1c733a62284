/*
 * Paints and measures the rows of an icon drop-down list from the data roles of each item.
 * Painting and measuring both take the string from TextOf and the text offset from kTextLeft, so
 * the width reported is for the text that is drawn.
 */
#include "dialogs/gui/kit/IconComboDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"

namespace {

constexpr UINT kIdsNone = 1038;
constexpr int kTextLeft = 20;
constexpr int kMinHeight = 18;

}  // namespace

QString CIconComboDelegate::TextOf(const QModelIndex& index) {
  if (index.data(kNoneRole).toBool()) return gui::LoadText(kIdsNone);
  return index.data(Qt::DisplayRole).toString();
}

void CIconComboDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
  const QVariant image = index.data(kImageRole);
  // An item without image data would convert to 0 and get the first icon, so validity is tested
  // before the number.
  if (images_ && image.isValid() && image.toInt() >= 0) {
    painter->drawPixmap(r.left() + 2, r.top() + 2, images_->Image(image.toInt()));
  }
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const QRect text(r.left() + kTextLeft, r.top(), std::max(0, r.width() - kTextLeft), r.height());
  painter->setClipRect(text);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, TextOf(index));
  // The clip covers only the text area; it ends here so that the focus frame can enclose the whole
  // row, icon included.
  painter->setClipping(false);
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = r;
    focus.backgroundColor = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
  }
  painter->restore();
}

QSize CIconComboDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The base width is replaced because it knows nothing of the "none" text or this text offset: a
  // text of 50 pixels gives 20 + 50 + 4 = 74.
  size.setWidth(kTextLeft + option.fontMetrics.horizontalAdvance(TextOf(index)) + 4);
  size.setHeight(std::max(size.height(), kMinHeight));
  return size;
}
