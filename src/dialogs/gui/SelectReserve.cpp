/*
 * Builds the page's two lists and three buttons and keeps the right-hand list in step with the
 * definitions table of the kind picked on the left. The kind list's row number is the kind number,
 * held in kind_, and Table() turns it into the matching table of the working copy, or null. A row
 * in the definitions list has the same index as its definition in that table, so additions and
 * deletions are made to both together.
 */
#include "dialogs/gui/SelectReserve.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/core/ReserveChoices.h"
#include "dialogs/gui/ReserveDialog.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DefinitionsCopy.h"
#include "store/KindMaps.h"

namespace {

// Kind k takes its name from 69500 + k, so the fifteen names end at 69514, just below the column
// heading's id; one more kind would run into it.
constexpr UINT kIdsKindFirst = 69500;
constexpr UINT kIdsKindColumn = 69515;
constexpr UINT kIdsCaption = 69516;
constexpr UINT kIdsPriorityColumn = 69517;
constexpr UINT kIdsAdd = 69518;
constexpr UINT kIdsDelete = 69519;
constexpr UINT kIdsProperties = 69520;
constexpr int kKindList = 198;
constexpr int kDefinitionList = 174;
constexpr int kAdd = 123;
constexpr int kDelete = 121;
constexpr int kProperties = 120;

QTreeWidget* MakeList(QWidget* parent, int id) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setIndentation(0);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setAllColumnsShowFocus(true);
  gui::SetControlId(list, id);
  return list;
}

}  // namespace

// The page keeps a reference to the copy, which has to outlive it. The widget pointers stay null
// until OnInitDialog has run.
CSelectReserve::CSelectReserve(DefinitionsCopy& copy, const ImageLists* images)
    : CMyPropertyPage(kTemplate, kIdsCaption), copy_(copy), images_(images) {}

bool CSelectReserve::OnInitDialog() {
  kinds_ = MakeList(this, kKindList);
  kinds_->setHeaderLabels({gui::LoadText(kIdsKindColumn)});
  kinds_->header()->resizeSection(0, 184);
  definitions_ = MakeList(this, kDefinitionList);
  definitions_->setColumnCount(2);
  definitions_->setHeaderLabels({gui::LoadText(kIdsCaption), gui::LoadText(kIdsPriorityColumn)});
  definitions_->header()->resizeSection(0, 212);
  definitions_->header()->resizeSection(1, 64);
  add_ = new QPushButton(gui::LoadText(kIdsAdd), this);
  delete_ = new QPushButton(gui::LoadText(kIdsDelete), this);
  properties_ = new QPushButton(gui::LoadText(kIdsProperties), this);
  gui::SetControlId(add_, kAdd);
  gui::SetControlId(delete_, kDelete);
  gui::SetControlId(properties_, kProperties);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {add_, delete_, properties_}) buttons->addWidget(b);
  auto* right = new QVBoxLayout;
  right->addWidget(definitions_, 1);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(kinds_);
  layout->addLayout(right, 1);

  // Rows go in by kind number, since OnKindChanged takes the row index as the kind.
  for (int k = 0; k < kReserveKinds; ++k) {
    auto* item = new QTreeWidgetItem(kinds_, {gui::LoadText(kIdsKindFirst + static_cast<UINT>(k))});
    if (images_) item->setIcon(0, images_->placeTree.Image(PlaceKindImage(ReserveKindToPlaceKind(k))));
  }
  // Connected before the preselection below, so that setCurrentItem runs OnKindChanged and fills
  // the definitions.
  connect(kinds_, &QTreeWidget::itemSelectionChanged, this, [this] { OnKindChanged(); });
  connect(definitions_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(definitions_, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(properties_, &QPushButton::clicked, this, [this] { OnProperties(); });
  // A startKind out of range leaves no kind chosen and kind_ at -1.
  if (copy_.startKind >= 0 && copy_.startKind < kReserveKinds) {
    QTreeWidgetItem* item = kinds_->topLevelItem(copy_.startKind);
    kinds_->setCurrentItem(item);
    kinds_->scrollToItem(item);
  }
  // Without a preselection no signal has set the buttons yet; this call then disables all three.
  UpdateButtons();
  return true;
}

const gui::HelpIdPair* CSelectReserve::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kKindList, 0x20000 + kTemplate},   {kDefinitionList, 0x20000 + kTemplate},
                                          {kAdd, 0x20000 + kTemplate},        {kDelete, 0x20000 + kTemplate},
                                          {kProperties, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

// Null while no kind is selected; callers test for that before touching a definition.
CReserveArray* CSelectReserve::Table() const {
  return kind_ >= 0 && kind_ < kReserveKinds ? &copy_.reserves[static_cast<size_t>(kind_)] : nullptr;
}

void CSelectReserve::OnKindChanged() {
  const QList<QTreeWidgetItem*> selected = kinds_->selectedItems();
  kind_ = selected.isEmpty() ? -1 : kinds_->indexOfTopLevelItem(selected.front());
  // The row number is read before Refill clears the list and is carried over to the new kind: with
  // row 2 selected, row 2 is selected again if the new kind has at least three definitions,
  // otherwise no row is.
  const QList<QTreeWidgetItem*> rows = definitions_->selectedItems();
  Refill(rows.isEmpty() ? -1 : definitions_->indexOfTopLevelItem(rows.front()));
}

void CSelectReserve::Refill(int keepRow) {
  definitions_->clear();
  if (CReserveArray* table = Table()) {
    for (int i = 0; i < table->GetCount(); ++i) {
      // The tree owns the item and appends it. This must precede SetRow, which finds the item by
      // its row.
      new QTreeWidgetItem(definitions_);
      SetRow(i);
    }
    if (keepRow >= 0 && keepRow < table->GetCount()) definitions_->setCurrentItem(definitions_->topLevelItem(keepRow));
  }
  UpdateButtons();
}

// Redraws one row from the table; a row lacking its item or its definition is left alone.
void CSelectReserve::SetRow(int row) {
  CReserveArray* table = Table();
  QTreeWidgetItem* item = definitions_->topLevelItem(row);
  const CReserve* r = table ? table->GetAt(row) : nullptr;
  if (!item || !r) return;
  item->setText(0, gui::FromCp932(r->m_strTitle));
  // Priority 0 shows as A, 2 as C.
  item->setText(1, QString(QChar('A' + r->m_nPriority)));
  // m_nImage counts from the strip's index 2, so image 0 draws picture 2.
  if (images_) item->setIcon(0, images_->reservationState.Image(r->m_nImage + 2));
}

void CSelectReserve::UpdateButtons() {
  const bool selected = !definitions_->selectedItems().isEmpty();
  add_->setEnabled(kind_ >= 0);
  delete_->setEnabled(selected);
  properties_->setEnabled(selected);
}

void CSelectReserve::OnAdd() {
  CReserveArray* table = Table();
  if (!table) return;
  // The id is drawn before the dialog opens, and UndoNewId gives it back on cancel. The definition
  // belongs to this method until Append moves it into the table.
  auto reserve = std::make_unique<CReserve>(std::string(), 0, 2, DefaultActionBits(kind_), table->NewId());
  std::unique_ptr<CReserveDialog> dialog =
      MakeReserveDialog(kind_, *reserve, images_ ? &images_->reservationState : nullptr, this);
  if (dialog->exec() != QDialog::Accepted) {
    table->UndoNewId();
    return;
  }
  // Append's result serves as the tree row too, because the tree item is also added at the end.
  const int row = table->Append(std::move(reserve));
  new QTreeWidgetItem(definitions_);
  SetRow(row);
  definitions_->setCurrentItem(definitions_->topLevelItem(row));
  definitions_->scrollToItem(definitions_->topLevelItem(row));
}

void CSelectReserve::OnProperties() {
  CReserveArray* table = Table();
  const QList<QTreeWidgetItem*> rows = definitions_->selectedItems();
  if (!table || rows.isEmpty()) return;
  const int row = definitions_->indexOfTopLevelItem(rows.front());
  CReserve* reserve = table->GetAt(row);
  if (!reserve) return;
  std::unique_ptr<CReserveDialog> dialog =
      MakeReserveDialog(kind_, *reserve, images_ ? &images_->reservationState : nullptr, this);
  // The dialog was handed the table's own object, so rereading the row after OK is enough.
  if (dialog->exec() == QDialog::Accepted) SetRow(row);
}

void CSelectReserve::OnDelete() {
  CReserveArray* table = Table();
  const QList<QTreeWidgetItem*> rows = definitions_->selectedItems();
  if (!table || rows.isEmpty()) return;
  const int row = definitions_->indexOfTopLevelItem(rows.front());
  table->RemoveAt(row);
  // takeTopLevelItem passes ownership to the caller, hence the delete.
  delete definitions_->takeTopLevelItem(row);
  const int count = definitions_->topLevelItemCount();
  // Selects the row that moved up, or the new last one: deleting row 1 of 4 selects row 1,
  // deleting row 3 of 4 selects row 2.
  if (count > 0) definitions_->setCurrentItem(definitions_->topLevelItem(row < count ? row : count - 1));
  UpdateButtons();
}
