/*
 * Shows the frame's tool bars as rows and acts on the frame at once. A row number is used directly
 * as a bar index, so rows and bars must be added and removed together. SetRow writes a row from
 * its bar, and because those writes fire the same itemChanged signal as a user's rename, its
 * callers raise filling_ around it. Customising doesn't happen here: the dialog ends with
 * kCustomize and leaves the bar's index in customize_.
 */
#include "shell/gui/ToolBarListDialog.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/core/ToolBarTable.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DbcsText.h"

namespace {

constexpr UINT kIdsNewTitle = 63120;
constexpr UINT kIdsColumn = 63122;
constexpr UINT kIdsClose = 63123;
constexpr UINT kIdsNew = 63124;
constexpr UINT kIdsDelete = 63125;
constexpr UINT kIdsCustomize = 63126;
constexpr UINT kIdsResetAll = 63127;
constexpr int kColumnWidth = 186;
// Holds the state number beside the icon, which is a composed picture and can't be read back.
constexpr int kStateRole = Qt::UserRole + 1;

}  // namespace

// images may be null, and the rows then have no icon.
CToolBarListDialog::CToolBarListDialog(CMainFrame& frame, const ImageLists* images)
    : QDialog(&frame), frame_(frame), images_(images) {
  setObjectName(QStringLiteral("dialog140"));
  setWindowTitle(gui::LoadText(kIdsColumn));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("list119"));
  list_->setColumnCount(1);
  list_->setHeaderLabels({gui::LoadText(kIdsColumn)});
  list_->header()->resizeSection(0, kColumnWidth);
  list_->setRootIsDecorated(false);
  list_->setIndentation(0);
  // Two cells wide: the state image on the left, the bar's image on the right, as SetRow paints
  // them.
  list_->setIconSize(QSize(2 * ImageStrip::kCell, ImageStrip::kCell));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Double click is left out of the edit triggers because eventFilter uses it to customise.
  list_->setEditTriggers(QAbstractItemView::EditKeyPressed);  // F2
  // An item view gets its mouse events on the viewport, so the filter goes there and not on list_.
  list_->viewport()->installEventFilter(this);
  auto* close = new QPushButton(gui::LoadText(kIdsClose), this);
  new_ = new QPushButton(gui::LoadText(kIdsNew), this);
  delete_ = new QPushButton(gui::LoadText(kIdsDelete), this);
  customizeButton_ = new QPushButton(gui::LoadText(kIdsCustomize), this);
  reset_ = new QPushButton(gui::LoadText(kIdsResetAll), this);
  close->setDefault(true);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {close, new_, delete_, customizeButton_, reset_}) side->addWidget(b);
  side->addStretch();
  auto* row = new QHBoxLayout(this);
  row->addWidget(list_, 1);
  row->addLayout(side);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(new_, &QPushButton::clicked, this, [this] { OnNew(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(customizeButton_, &QPushButton::clicked, this, [this] { OnCustomize(); });
  connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnRenamed(item); });
  // Ends the chain OnNew starts: once the new bar's title editor closes, even by Escape,
  // customising follows. Other edits find the flag down and stop here.
  connect(list_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    if (!customizeAfterEdit_) return;
    customizeAfterEdit_ = false;
    OnCustomize();
  });
  Fill();
  resize(360, 260);
}

// Call with filling_ set, or each write below comes back through OnRenamed. An index without a bar
// leaves the row as it was.
void CToolBarListDialog::SetRow(QTreeWidgetItem* item, int index) {
  CMainToolBar* bar = frame_.ToolBarAt(index);
  if (!bar) return;
  // isHidden reads the bar's own state; isVisible would also be false whenever the frame itself
  // isn't visible.
  const bool shown = !bar->isHidden();
  const int state = shown ? kStateShown : kStateHidden;
  // The title is shown cut to 39 bytes on a whole character.
  item->setText(0, gui::FromCp932(CopyTextDbcsSafe(bar->Title(), kToolBarTitleBytes + 1)));
  item->setData(0, kStateRole, state);
  if (images_) {
    QPixmap icon(2 * ImageStrip::kCell, ImageStrip::kCell);
    // A new pixmap has undefined contents, so it is cleared before the images go on.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    // State image n is image n of the strip, as in the trees; a strip
    // without it gets a drawn box, checked for a shown bar.
    const QPixmap mark = images_->reservationState.Image(state);
    if (!mark.isNull()) {
      painter.drawPixmap(0, 0, mark);
    } else {
      painter.setPen(QColor(64, 64, 64));
      painter.setBrush(Qt::white);
      painter.drawRect(2, 2, 11, 11);
      if (shown) {
        painter.setPen(QPen(QColor(0, 96, 0), 2));
        painter.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
      }
    }
    painter.drawPixmap(ImageStrip::kCell, 0, images_->smallList.Image(0));
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    item->setIcon(0, QIcon(icon));
  }
}

void CToolBarListDialog::Fill() {
  filling_ = true;
  list_->clear();
  for (int i = 0; i < frame_.ToolBarCount(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    // Tree items aren't editable by default, and F2 would do nothing.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetRow(item, i);
  }
  filling_ = false;
  UpdateButtons();
}

// Gives -1 for a row that doesn't exist.
int CToolBarListDialog::StateImageOf(int row) const {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  return item ? item->data(0, kStateRole).toInt() : -1;
}

QRect CToolBarListDialog::StateImageRect(int row) const {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item) return {};
  const QRect r = list_->visualItemRect(item);
  // The icon stands at the row's left edge after the item's margin.
  const int margin = list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
  // Covers the left cell of the icon alone. With a style margin of 2 and a cell of 16, say, margin
  // is 3 and the width 3 + 16 + 1 = 20; a click further right is an ordinary row click.
  return {r.left(), r.top(), margin + ImageStrip::kCell + 1, r.height()};
}

void CToolBarListDialog::Toggle(int row) {
  CMainToolBar* bar = frame_.ToolBarAt(row);
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!bar || !item) return;
  // isHidden is the opposite of the state now, so passing it to setVisible flips the bar.
  bar->setVisible(bar->isHidden());
  filling_ = true;
  SetRow(item, row);
  filling_ = false;
}

void CToolBarListDialog::OnNew() {
  if (frame_.ToolBarCount() >= kMaxToolBars) return;
  auto title = gui::ToCp932(gui::LoadText(kIdsNewTitle));
  // A default title without a CP932 form becomes an empty one; the bar is still made.
  const int index = frame_.CreateToolBar(title ? *title : std::string(), {});
  if (index < 0) return;
  // Shown before SetRow, so that the new row gets the shown state.
  frame_.ToolBarAt(index)->show();
  filling_ = true;
  auto* item = new QTreeWidgetItem(list_);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  SetRow(item, index);
  filling_ = false;
  list_->setFocus();
  list_->setCurrentItem(item);
  // Both are set before the editor opens, since the closeEditor handler relies on them.
  customize_ = index;
  customizeAfterEdit_ = true;
  list_->editItem(item, 0);
}

// Runs after an edit by the user. The row is then rewritten from the bar, which puts the old title
// back if the new one was refused and cuts a long one for display.
void CToolBarListDialog::OnRenamed(QTreeWidgetItem* item) {
  if (filling_) return;
  const int row = list_->indexOfTopLevelItem(item);
  CMainToolBar* bar = frame_.ToolBarAt(row);
  if (!bar) return;
  // A title without a CP932 form is refused and the old one kept.
  if (auto bytes = gui::ToCp932OrRefuse(item->text(0))) bar->SetTitle(*bytes);
  filling_ = true;
  SetRow(item, row);
  filling_ = false;
  bar->update();
}

void CToolBarListDialog::OnDelete() {
  QTreeWidgetItem* item = list_->currentItem();
  // The current item can be unselected, and then nothing is deleted.
  if (!item || !item->isSelected()) return;
  const int row = list_->indexOfTopLevelItem(item);
  frame_.DeleteToolBar(row);
  // Deleting the item also takes it off the tree, so the rows below move up to match the bars.
  delete item;
  const int count = list_->topLevelItemCount();
  // Of three rows, deleting row 0 selects the new row 0; deleting row 2 leaves two and selects row
  // 1.
  if (count > 0) list_->setCurrentItem(list_->topLevelItem(row < count ? row : count - 1));
  UpdateButtons();
}

void CToolBarListDialog::OnReset() {
  frame_.ResetToolBars();
  Fill();
}

void CToolBarListDialog::OnCustomize() {
  // While the flag is up, the index set by OnNew stands; otherwise the selected row decides.
  if (!customizeAfterEdit_) {
    QTreeWidgetItem* item = list_->currentItem();
    if (item && item->isSelected()) customize_ = list_->indexOfTopLevelItem(item);
  }
  if (customize_ < 0) return;
  // Ends the dialog with this result; the caller then reads CustomizeIndex.
  done(kCustomize);
}

void CToolBarListDialog::UpdateButtons() {
  const bool selected = !list_->selectedItems().isEmpty();
  delete_->setEnabled(selected);
  customizeButton_->setEnabled(selected);
}

// Returning true keeps the event from the list, so the row is made current by hand on those paths.
// On the state image the right button selects without toggling.
bool CToolBarListDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    if (QTreeWidgetItem* item = list_->itemAt(pos)) {
      const int row = list_->indexOfTopLevelItem(item);
      if (StateImageRect(row).contains(pos)) {
        // Both a click and a double click on the state image toggle the bar.
        if (mouse->button() == Qt::LeftButton) Toggle(row);
        list_->setCurrentItem(item);
        return true;
      }
      if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        // Must come before OnCustomize, which reads the current row.
        list_->setCurrentItem(item);
        OnCustomize();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}
