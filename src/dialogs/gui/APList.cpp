/*
 * Shows the access points as an editable list with buttons to add, delete, copy, reorder and open
 * properties. The vector m_accessPoints holds the data and model_ mirrors it row for row, so an
 * index means the same entry in both, and operations that change one must change the other.
 * FillRow copies an entry into its row, while a finished label edit travels the other way through
 * itemChanged. Button handlers change the data first, then refresh the rows and finish with
 * Select, which also updates the buttons.
 */
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/core/ConnectionPages.h"
#include "dialogs/gui/HowToConnectSheet.h"
#include "dialogs/gui/kit/StateListView.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"

namespace {

constexpr UINT kIdsNewAccessPoint = 69003;
constexpr int kNameBytes = 255;
constexpr int kColumnWidth = 294;
constexpr int kIdAdd = 123;
constexpr int kIdDelete = 121;
constexpr int kIdProperties = 152;
constexpr int kIdCopy = 286;
constexpr int kIdUp = 153;
constexpr int kIdDown = 154;

}  // namespace

// Only builds the widgets; the model, the rows and the signal connections wait for OnInitDialog.
// The buttons are kept by control id so that later code can find them.
CAPList::CAPList(std::vector<CAccessPoint> accessPoints, const ConnectionSheetEnv& env)
    : CMyPropertyPage(kTemplate), m_accessPoints(std::move(accessPoints)), env_(env) {
  SetCaption(QString::fromUtf8("ｱｸｾｽ ﾎﾟｲﾝﾄ"));
  auto* layout = new QHBoxLayout(this);
  list_ = new CStateListView(this);
  gui::SetControlId(list_, 119);
  layout->addWidget(list_, 1);
  auto* column = new QVBoxLayout;
  const std::pair<int, const char*> buttons[] = {{kIdAdd, "追加(&A)..."},        {kIdDelete, "削除(&R)"},
                                                 {kIdProperties, "ﾌﾟﾛﾊﾟﾃｨ(&P)"}, {kIdCopy, "ｺﾋﾟｰ(&C)"},
                                                 {kIdUp, "上へ移動(&U)"},        {kIdDown, "下へ移動(&D)"}};
  for (const auto& [id, text] : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    gui::SetControlId(button, id);
    column->addWidget(button);
    buttons_[id] = button;
  }
  column->addStretch();
  layout->addLayout(column);
}

const gui::HelpIdPair* CAPList::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

bool CAPList::OnInitDialog() {
  model_.setColumnCount(1);
  model_.setHorizontalHeaderLabels({QString::fromUtf8("優先順位")});
  // The model has to be set before the selection signal is connected below, because setting it
  // gives the view a new selection model.
  list_->setModel(&model_);
  list_->setColumnWidth(0, kColumnWidth);
  list_->header()->setStretchLastSection(false);
  list_->SetStateImages(env_.stateImages);
  list_->SetLabelLimit(kNameBytes);
  if (env_.smallImages) list_->setIconSize({ImageStrip::kCell, ImageStrip::kCell});
  for (size_t i = 0; i < m_accessPoints.size(); ++i) {
    model_.appendRow(new QStandardItem);
    FillRow(static_cast<int>(i));
  }
  list_->SetToggleHandler([this](const QModelIndex& row) {
    CAccessPoint& ap = m_accessPoints[static_cast<size_t>(row.row())];
    // Any nonzero value counts as enabled and turns to 0; zero turns to 1.
    ap.m_nEnable = ap.m_nEnable ? 0 : 1;
    FillRow(row.row());
  });
  list_->SetActionHandler([this](const QModelIndex& row) {
    Select(row.row());
    OnProperties();
  });
  // A finished label edit: a text renames, an empty one changes nothing.
  connect(&model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    const int row = item->row();
    if (row < 0 || row >= static_cast<int>(m_accessPoints.size())) return;
    CAccessPoint& ap = m_accessPoints[static_cast<size_t>(row)];
    // Text that cannot be converted gives no value and is treated like empty text: the old name
    // stays.
    const std::optional<std::string> text = gui::ToCp932(item->text());
    if (text && !text->empty()) ap.m_strAPName = *text;
    // Puts the stored name back whenever the row shows something else, for example after an empty
    // edit.
    if (item->text() != gui::FromCp932(ap.m_strAPName)) FillRow(row);
  });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
  connect(buttons_[kIdAdd], &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(buttons_[kIdDelete], &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(buttons_[kIdProperties], &QPushButton::clicked, this, [this] { OnProperties(); });
  connect(buttons_[kIdCopy], &QPushButton::clicked, this, [this] { OnCopy(); });
  connect(buttons_[kIdUp], &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(buttons_[kIdDown], &QPushButton::clicked, this, [this] { OnMove(1); });
  UpdateButtons();
  return true;
}

void CAPList::FillRow(int row) {
  QStandardItem* item = model_.item(row);
  if (!item) return;
  const CAccessPoint& ap = m_accessPoints[static_cast<size_t>(row)];
  // Without the blocker, setting the text would fire itemChanged and run the rename handler on the
  // program's own update. It also keeps the view from hearing of the change, hence the explicit
  // repaint at the end.
  const QSignalBlocker block(&model_);
  item->setText(gui::FromCp932(ap.m_strAPName));
  item->setData(ap.m_nEnable ? CStateListView::kStateOn : CStateListView::kStateOff, CStateListView::kStateRole);
  // The image index is one above the line number: m_nLine 0 uses image 1.
  if (env_.smallImages) item->setIcon(QIcon(env_.smallImages->Image(ap.m_nLine + 1)));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  list_->viewport()->update();
}

// Gives -1 when nothing is selected, which the handlers test before they index the vector.
int CAPList::Selection() const {
  const QModelIndexList rows = list_->selectionModel() ? list_->selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CAPList::Select(int row) {
  // A row out of range, including -1, clears both the selection and the current item.
  if (row < 0 || row >= model_.rowCount()) {
    list_->selectionModel()->clearSelection();
    list_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else {
    const QModelIndex index = model_.index(row, 0);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
  }
  // Called directly because the selection signal stays silent when the selection is unchanged,
  // while the row count may have changed.
  UpdateButtons();
}

void CAPList::UpdateButtons() {
  const ListButtons b = AccessPointListButtons(model_.rowCount(), Selection());
  buttons_[kIdAdd]->setEnabled(b.add);
  buttons_[kIdDelete]->setEnabled(b.remove);
  buttons_[kIdProperties]->setEnabled(b.properties);
  buttons_[kIdCopy]->setEnabled(b.copy);
  buttons_[kIdUp]->setEnabled(b.up);
  buttons_[kIdDown]->setEnabled(b.down);
}

bool CAPList::EditAccessPoint(CAccessPoint& ap) {
  // The cast gives null when the page sits in another kind of sheet. A false result makes the
  // callers drop what was edited.
  return RunAccessPointSheet(ap, env_, dynamic_cast<CHowToConnectSheet*>(Sheet()), this);
}

void CAPList::OnAdd() {
  CAccessPoint ap;
  ap.m_strTelnetName = env_.telnetHost;
  ap.m_strAPName = gui::ToCp932(gui::LoadText(kIdsNewAccessPoint)).value_or(std::string());
  // Nothing is in the list yet, so a cancelled sheet leaves no trace. Once accepted, the vector
  // grows before FillRow, which reads the entry at the new index.
  if (!EditAccessPoint(ap)) return;
  m_accessPoints.push_back(std::move(ap));
  model_.appendRow(new QStandardItem);
  FillRow(model_.rowCount() - 1);
  Select(model_.rowCount() - 1);
}

void CAPList::OnProperties() {
  const int row = Selection();
  if (row < 0) return;
  // The sheet edits a copy, so that cancelling leaves the stored entry as it was.
  CAccessPoint copy = m_accessPoints[static_cast<size_t>(row)];
  if (!EditAccessPoint(copy)) return;
  m_accessPoints[static_cast<size_t>(row)] = std::move(copy);
  FillRow(row);
}

void CAPList::OnDelete() {
  const int row = Selection();
  if (row < 0) return;
  // Worked out from the row count before the removal, so it must stay ahead of the two erasing
  // steps.
  const int next = SelectionAfterDelete(model_.rowCount(), row);
  m_accessPoints.erase(m_accessPoints.begin() + row);
  model_.removeRow(row);
  Select(next);
}

void CAPList::OnMove(int delta) {
  const int row = Selection();
  const int other = row + delta;
  // The test on row is needed besides the one on other: with no selection, row is -1 and moving
  // down gives other 0, which looks valid.
  if (row < 0 || other < 0 || other >= model_.rowCount()) return;
  // Only the data trades places; the model items stay and are refilled. Moving row 2 up swaps
  // entries 2 and 1, and the selection follows to row 1.
  std::swap(m_accessPoints[static_cast<size_t>(row)], m_accessPoints[static_cast<size_t>(other)]);
  FillRow(row);
  FillRow(other);
  Select(other);
}

void CAPList::OnCopy() {
  const int row = Selection();
  if (row < 0) return;
  // The copy goes to the end, not beside its source: copying row 0 of three makes row 3.
  m_accessPoints.push_back(m_accessPoints[static_cast<size_t>(row)]);  // a deep copy
  model_.appendRow(new QStandardItem);
  const int last = model_.rowCount() - 1;
  FillRow(last);
  Select(last);
  list_->setFocus(Qt::OtherFocusReason);
  // Opens the label for renaming at once; the typed name reaches the copy through the itemChanged
  // handler.
  list_->edit(model_.index(last, 0));
}
