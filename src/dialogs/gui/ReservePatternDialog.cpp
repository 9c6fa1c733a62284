/*
 * Lets the user select, create, copy, rename and delete the document's reservation patterns. List
 * rows mirror doc_.m_patterns by index, and adding or deleting changes the document first and then
 * rebuilds the list through Refill. Selecting a row puts that pattern in force, while editing a
 * row's text renames it. The refilling_ flag keeps the dialog's own model changes from being
 * handled as user actions. Edits reach the document immediately, so closing has nothing left to
 * store.
 */
#include "dialogs/gui/ReservePatternDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "dialogs/core/ConfirmRules.h"
#include "dialogs/gui/kit/StateListView.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsCaption = 70300;  // "予約ﾊﾟﾀｰﾝ"
constexpr UINT kIdsColumn = 70301;
constexpr UINT kIdsClose = 70302;
constexpr UINT kIdsNew = 70303;
constexpr UINT kIdsDelete = 70304;
constexpr UINT kIdsCopy = 70305;
constexpr UINT kIdsNewName = 70306;
constexpr int kColumnWidth = 206;
constexpr int kPatternImage = 6;

}  // namespace

CReservePatternDialog::CReservePatternDialog(CNifDoc& doc, const ImageLists* images, QWidget* parent)
    : CHelpDialog(parent), doc_(doc), images_(images) {
  setWindowTitle(gui::LoadText(kIdsCaption));
  auto* layout = new QHBoxLayout(this);
  list_ = new CStateListView(this);
  gui::SetControlId(list_, kIdList);
  model_ = new QStandardItemModel(0, 1, list_);
  model_->setHorizontalHeaderLabels({gui::LoadText(kIdsColumn)});
  list_->setModel(model_);
  list_->setColumnWidth(0, kColumnWidth);
  list_->setMinimumWidth(kColumnWidth + 24);
  list_->header()->setSectionsClickable(false);
  layout->addWidget(list_, 1);
  auto* column = new QVBoxLayout;
  auto* close = new QPushButton(gui::LoadText(kIdsClose), this);
  gui::SetControlId(close, IDOK);
  close->setDefault(true);
  column->addWidget(close);
  for (auto [text, id] : {std::pair{kIdsNew, kIdNew}, std::pair{kIdsDelete, kIdDelete}, std::pair{kIdsCopy, kIdCopy}}) {
    auto* button = new QPushButton(gui::LoadText(text), this);
    gui::SetControlId(button, id);
    // Keeps Enter on the close button; an auto-default button would take over as default when
    // focused.
    button->setAutoDefault(false);
    column->addWidget(button);
  }
  column->addStretch(1);
  layout->addLayout(column);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Button() searches by control id, so these connections work only after the loop has created the
  // buttons and set their ids.
  connect(Button(kIdNew), &QPushButton::clicked, this, [this] { OnNew(); });
  connect(Button(kIdDelete), &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(Button(kIdCopy), &QPushButton::clicked, this, [this] { OnCopy(); });
  // Must follow setModel, which gives the view a new selection model.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { OnSelectionChanged(); });
  connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) { OnItemChanged(item); });
  Refill();
}

const gui::HelpIdPair* CReservePatternDialog::GetHelpIds() const {
  // Static because the caller gets a pointer into it; the zero pair ends the table.
  static const gui::HelpIdPair table[] = {{kIdList, 0x20000 + kTemplate},   {kIdNew, 0x20000 + kTemplate},
                                          {kIdDelete, 0x20000 + kTemplate}, {kIdCopy, 0x20000 + kTemplate},
                                          {IDOK, 0x20000 + kTemplate},      {0, 0}};
  return table;
}

QPushButton* CReservePatternDialog::Button(int id) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (gui::ControlIdOf(b) == id) return b;
  return nullptr;
}

// Returns the current row, which is also the pattern's index, or -1 when there is none.
int CReservePatternDialog::Selection() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Rebuilds the rows from the document and selects the pattern in force. The flag is cleared before
// UpdateButtons, which is called here because OnSelectionChanged ignores the signals of the
// rebuild.
void CReservePatternDialog::Refill() {
  refilling_ = true;
  model_->removeRows(0, model_->rowCount());
  for (const auto& pattern : doc_.m_patterns) {
    auto* item = new QStandardItem(gui::FromCp932(pattern->m_strName));
    if (images_) item->setIcon(QIcon(images_->smallList.Image(kPatternImage)));
    model_->appendRow(item);
  }
  // An index outside the list gives an invalid QModelIndex, and no row is selected.
  const QModelIndex current = model_->index(doc_.m_nCurrentPattern, 0);
  if (current.isValid()) list_->setCurrentIndex(current);
  refilling_ = false;
  UpdateButtons();
}

void CReservePatternDialog::UpdateButtons() {
  const bool selected = Selection() >= 0;
  Button(kIdCopy)->setEnabled(selected);
  Button(kIdDelete)->setEnabled(selected && model_->rowCount() > 0);
}

void CReservePatternDialog::OnSelectionChanged() {
  if (refilling_) return;
  const int row = Selection();
  // Switching from 0 to 2 saves while the index is still 0, sets it to 2 and then applies.
  // Changing the index before the save would lose track of the outgoing pattern. Choosing the
  // current row again does none of this.
  if (row >= 0 && row < static_cast<int>(doc_.m_patterns.size()) && row != doc_.m_nCurrentPattern) {
    doc_.SaveReservationPattern();
    doc_.m_nCurrentPattern = row;
    doc_.ApplyReservationPattern();
    doc_.SetModifiedFlag();
  }
  UpdateButtons();
}

void CReservePatternDialog::EditRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  if (!index.isValid()) return;
  // Only the name opens: the pattern in force stays until one is selected.
  list_->setFocus();
  list_->scrollTo(index);
  list_->edit(index);
}

void CReservePatternDialog::OnNew() {
  const std::string name = gui::ToCp932(gui::LoadText(kIdsNewName)).value_or(std::string());
  // Appended without touching m_nCurrentPattern, so Refill reselects the old pattern and only the
  // name editor opens on the new last row.
  doc_.m_patterns.push_back(std::make_unique<CRsrvPat>(name));
  doc_.SetModifiedFlag();
  Refill();
  EditRow(static_cast<int>(doc_.m_patterns.size()) - 1);
}

void CReservePatternDialog::OnCopy() {
  const int row = Selection();
  if (row < 0 || row >= static_cast<int>(doc_.m_patterns.size())) return;
  // The copy of the current pattern holds the places' present reservations.
  doc_.SaveReservationPattern();
  // Copies the pattern object itself, after the save above, so the two can be changed separately.
  doc_.m_patterns.push_back(std::make_unique<CRsrvPat>(*doc_.m_patterns[static_cast<size_t>(row)]));
  doc_.SetModifiedFlag();
  Refill();
  EditRow(static_cast<int>(doc_.m_patterns.size()) - 1);
}

void CReservePatternDialog::OnDelete() {
  const int row = Selection();
  const int count = static_cast<int>(doc_.m_patterns.size());
  // A single pattern is not deleted, so this method never empties the list.
  if (count < 2 || row < 0 || row >= count) return;
  // Worked out before the erase, because it needs the old count and the old indexes; after.apply
  // tells whether the pattern now current has to be applied.
  const PatternAfterDelete after = PatternIndexAfterDelete(count, doc_.m_nCurrentPattern, row);
  doc_.m_patterns.erase(doc_.m_patterns.begin() + row);
  doc_.m_nCurrentPattern = after.current;
  if (after.apply) doc_.ApplyReservationPattern();
  doc_.SetModifiedFlag();
  Refill();
}

// Takes over a name typed into the list. The item's row finds the pattern, which relies on rows
// and m_patterns having the same order.
void CReservePatternDialog::OnItemChanged(QStandardItem* item) {
  if (refilling_ || !item) return;
  const int row = item->row();
  if (row < 0 || row >= static_cast<int>(doc_.m_patterns.size())) return;
  CRsrvPat& pattern = *doc_.m_patterns[static_cast<size_t>(row)];
  const QString text = item->text();
  // Empty text skips the conversion and goes straight to restoring the old name.
  const std::optional<std::string> bytes = text.isEmpty() ? std::nullopt : gui::ToCp932OrRefuse(text);
  if (bytes && !bytes->empty()) {
    // Confirming an unchanged name does not mark the document as modified.
    if (*bytes != pattern.m_strName) {
      pattern.m_strName = *bytes;
      doc_.SetModifiedFlag();
    }
    return;
  }
  // An empty edit, or one CP932 cannot hold, keeps the old name.
  refilling_ = true;
  // setText emits itemChanged again; with the flag set that nested call returns at once.
  item->setText(gui::FromCp932(pattern.m_strName));
  refilling_ = false;
}

// Blocks until the dialog is closed. The result of exec is not needed, since the changes are
// already in the document.
void RunReservePatternDialog(CNifDoc& doc, QWidget* parent, const ImageLists* images) {
  CReservePatternDialog dialog(doc, images, parent);
  dialog.exec();
}
