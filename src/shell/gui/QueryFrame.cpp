/*
 * Shows the document's query hits as a sortable table and opens the message of the chosen hit. The
 * list has the rows built from the document and hands them to the model, which keeps them in hit
 * order and sorts only a vector of indexes laid over them. A hit number therefore survives sorting
 * and still indexes the document's m_queryResults. Double click, Return, the menu and Step all end
 * in Jump, which works on the selected row.
 */
#include "shell/gui/QueryFrame.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsColumns = 69900;  // 69900-69904
// One width per column. The count of five also stands in columnCount, headerData, RowChanged and
// the list's constructor, so a new column has to change them all.
constexpr int kColumnWidths[] = {240, 104, 64, 48, 220};
constexpr UINT kIdsSortTexts = 69910;  // 69910-69915 in the menu's order
constexpr UINT kIdsRefresh = 69916;
constexpr UINT kIdsJump = 69917;
constexpr UINT kIdsClose = 69918;

struct SortItem {
  UINT command;
  int column;
};
// The order must match the texts from kIdsSortTexts on, since FillMenu gives each entry the next
// string: by date is the fourth, so it gets 69913.
constexpr SortItem kSortItems[] = {{CQueryResultList::kCmdHitOrder, -1}, {CQueryResultList::kCmdByTitle, 0},
                                   {CQueryResultList::kCmdByHandle, 1},  {CQueryResultList::kCmdByDate, 2},
                                   {CQueryResultList::kCmdByNumber, 3},  {CQueryResultList::kCmdByPlace, 4}};

}  // namespace

QueryResultModel::QueryResultModel(const ImageLists* images, QObject* parent)
    : QAbstractTableModel(parent), images_(images) {}

// A valid parent is a cell, and cells have no children; without the 0 the tree view would find the
// whole table again below each row.
int QueryResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int QueryResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant QueryResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(order_.size())) return {};
  // Display row to hit to row data: with order_ {2, 0, 1}, display row 0 shows rows_[2].
  const CQueryResultRow& row = rows_[static_cast<size_t>(order_[static_cast<size_t>(index.row())])];
  if (role == Qt::DisplayRole) return gui::FromCp932(QueryRowText(row, index.column()));
  if (role == Qt::DecorationRole && index.column() == 0 && images_) {
    auto it = icons_.find(row.image);
    // Icons are made once per image number. A row whose image changes simply looks up another key,
    // so the cache needs no clearing.
    if (it == icons_.end()) it = icons_.emplace(row.image, QIcon(images_->subjectTree.Image(row.image))).first;
    return it->second;
  }
  return {};
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 4) return {};
  return gui::LoadText(kIdsColumns + static_cast<UINT>(section));
}

void QueryResultModel::Reset(std::vector<CQueryResultRow> rows, int column) {
  beginResetModel();
  rows_ = std::move(rows);
  order_ = SortQueryRows(rows_, column);
  endResetModel();
}

// Persistent indexes are not remapped, so a view's selection keeps its display row, not its hit;
// SortBy moves it afterwards.
void QueryResultModel::Sort(int column) {
  emit layoutAboutToBeChanged();
  order_ = SortQueryRows(rows_, column);
  emit layoutChanged();
}

// Answers -1 outside the table, which includes SelectedRow's -1, so callers can pass that on
// unchecked.
int QueryResultModel::HitAt(int displayRow) const {
  if (displayRow < 0 || displayRow >= static_cast<int>(order_.size())) return -1;
  return order_[static_cast<size_t>(displayRow)];
}

// The pointer goes into rows_ and holds only until the next Reset.
CQueryResultRow* QueryResultModel::RowAt(int displayRow) {
  const int hit = HitAt(displayRow);
  return hit < 0 ? nullptr : &rows_[static_cast<size_t>(hit)];
}

void QueryResultModel::RowChanged(int displayRow) { emit dataChanged(index(displayRow, 0), index(displayRow, 4)); }

CQueryResultList::CQueryResultList(CNifDoc* doc, const ImageLists* images, QWidget* parent)
    : QTreeView(parent), doc_(doc), model_(images, this) {
  setObjectName(QStringLiteral("queryResultList"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The model comes before the widths, because the header has no sections to resize without it.
  setModel(&model_);
  for (int c = 0; c < 5; ++c) header()->resizeSection(c, kColumnWidths[c]);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { SortBy(section); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { Jump(); });
  Refill();
}

void CQueryResultList::SetDocument(CNifDoc* doc) {
  doc_ = doc;
  Refill();
}

// The sort column is kept, but the model reset drops the selection, so SelectedRow is -1
// afterwards.
void CQueryResultList::Refill() {
  qv::Ui().BeginWaitCursor();
  setUpdatesEnabled(false);
  model_.Reset(doc_ ? BuildQueryRows(*doc_) : std::vector<CQueryResultRow>{}, sortColumn_);
  setUpdatesEnabled(true);
  qv::Ui().EndWaitCursor();
}

void CQueryResultList::SortBy(int column) {
  // Taken before the sort, while the display row still means this hit. If the order goes from {2,
  // 0, 1} to {0, 1, 2}, hit 2 selected at row 0 is found again at row 2.
  const int hit = model_.HitAt(SelectedRow());
  sortColumn_ = column;
  model_.Sort(column);
  if (hit < 0) return;
  for (int r = 0; r < model_.rowCount(); ++r) {
    if (model_.HitAt(r) == hit) {
      setCurrentIndex(model_.index(r, 0));
      break;
    }
  }
}

int CQueryResultList::SelectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CQueryResultList::Jump() {
  const int display = SelectedRow();
  const int hit = model_.HitAt(display);
  // The rows are a snapshot from the last Refill; the document may hold fewer hits by now.
  if (!doc_ || hit < 0 || hit >= static_cast<int>(doc_->m_queryResults.size())) return;
  int treeIndex = -1;
  int entry = -1;
  CItemArray* list = nullptr;
  if (!LocateQueryHit(*doc_, doc_->m_queryResults[static_cast<size_t>(hit)], &treeIndex, &list, &entry)) return;
  if (list && entry > 0) {
    doc_->ShowItem(treeIndex, entry, FALSE);
    // Read after ShowItem, so that the row gets the image the entry has once it is shown.
    if (CQueryResultRow* row = model_.RowAt(display)) row->image = list->GetIconIndex(entry, FALSE, FALSE);
    model_.RowChanged(display);
  }
  // Reached whether or not the entry was shown, so a located list is given back either way.
  if (list) doc_->ReleasePlaceList(list);
}

// Without a selection the row is -1, so any non-empty table has a next hit but no previous one.
bool CQueryResultList::HasNext() const {
  const int row = SelectedRow();
  return model_.rowCount() > 0 && row < model_.rowCount() - 1;
}

bool CQueryResultList::HasPrev() const { return SelectedRow() > 0; }

// Stops at the ends: on the last row a forward step opens the same hit again. Without a selection,
// forward starts at row 0 and backward does nothing; an empty table fails the range check.
void CQueryResultList::Step(bool forward) {
  const int row = SelectedRow();
  int next = row;
  if (forward) {
    next = row < 0 ? 0 : std::min(row + 1, model_.rowCount() - 1);
  } else {
    if (row < 0) return;
    next = std::max(row - 1, 0);
  }
  if (next < 0 || next >= model_.rowCount()) return;
  const QModelIndex index = model_.index(next, 0);
  setCurrentIndex(index);
  scrollTo(index);
  Jump();
}

void CQueryResultList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Jump();
    return;
  }
  QTreeView::keyPressEvent(event);
}

QMenu* CQueryResultList::ContextMenu() {
  if (!menu_) {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("queryResultMenu"));
    // Filled at each show, so the check mark and the enabled Jump follow the current sort and
    // selection.
    connect(menu_, &QMenu::aboutToShow, this, [this] { FillMenu(); });
  }
  return menu_;
}

void CQueryResultList::FillMenu() {
  menu_->clear();
  auto* group = new QActionGroup(menu_);
  UINT text = kIdsSortTexts;
  for (const SortItem& item : kSortItems) {
    QAction* action = menu_->addAction(gui::LoadText(text++));
    action->setData(item.command);
    action->setCheckable(true);
    action->setChecked(item.column == sortColumn_);
    group->addAction(action);
    const int column = item.column;
    connect(action, &QAction::triggered, this, [this, column] { SortBy(column); });
  }
  menu_->addSeparator();
  QAction* refresh = menu_->addAction(gui::LoadText(kIdsRefresh));
  refresh->setData(kCmdRefresh);
  connect(refresh, &QAction::triggered, this, [this] { Refill(); });
  QAction* jump = menu_->addAction(gui::LoadText(kIdsJump));
  jump->setData(kCmdJump);
  jump->setEnabled(SelectedRow() >= 0);
  connect(jump, &QAction::triggered, this, [this] { Jump(); });
  QAction* close = menu_->addAction(gui::LoadText(kIdsClose));
  close->setData(CQueryFrame::kCmdClose);
  connect(close, &QAction::triggered, this, [this] {
    // Empty until an owner sets it; CQueryFrame makes it hide the window.
    if (onClose) onClose();
  });
}

void CQueryResultList::contextMenuEvent(QContextMenuEvent* event) { ContextMenu()->popup(event->globalPos()); }

CQueryFrame::CQueryFrame(CNifDoc* doc, const ImageLists* images, QWidget* owner)
    : QWidget(owner, Qt::Tool), list_(new CQueryResultList(doc, images, this)) {
  setObjectName(QStringLiteral("queryResults"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  setFocusProxy(list_);
  list_->onClose = [this] { hide(); };
  setGeometry(40, 80, 460, 120);
}

// Closing only hides the window, so the rows, sort column and selection are still there when it is
// shown again.
void CQueryFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void CQueryFrame::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  list_->setFocus();
}
