/*
 * Keeps two lists in step with one tool bar: on the left what can be added, on the right what the
 * bar holds. The lists are filled once, in the constructor; after that Add, Remove and the two
 * moves edit the list items in place and end in Apply, which reads the right list back and hands
 * it to the bar. Each item carries its button number under Qt::UserRole, and that number, not the
 * text, is what goes back to the bar.
 */
#include "shell/gui/ToolBarCustomizeDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/core/ToolBarTable.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsCaption = 63140;
constexpr UINT kIdsAvailable = 63141;
constexpr UINT kIdsCurrent = 63142;
constexpr UINT kIdsAdd = 63143;
constexpr UINT kIdsRemove = 63144;
constexpr UINT kIdsUp = 63145;
constexpr UINT kIdsDown = 63146;
constexpr UINT kIdsClose = 63147;
constexpr UINT kIdsReset = 63148;
constexpr UINT kIdsHelp = 63149;
constexpr UINT kIdsSeparator = 63150;

// The item belongs to no list yet; the addItem or insertItem of the caller takes ownership.
QListWidgetItem* MakeItem(int button, const ToolBarImages& images) {
  auto* item = new QListWidgetItem;
  if (button == kToolSeparator) {
    item->setText(gui::LoadText(kIdsSeparator));
  } else {
    item->setText(ToolButtonText(button));
    item->setIcon(QIcon(images.ButtonImage(button)));
  }
  item->setData(Qt::UserRole, button);
  return item;
}

// A null item reads as a separator, so callers that must tell the two apart test for null first.
int ButtonOf(const QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toInt() : kToolSeparator; }

}  // namespace

// bar and images are held by reference and must outlive the dialog.
ToolBarCustomizeDialog::ToolBarCustomizeDialog(QWidget* parent, CMainToolBar& bar, const ToolBarImages& images)
    : QDialog(parent), bar_(bar), images_(images) {
  setWindowTitle(gui::LoadText(kIdsCaption));
  auto* grid = new QGridLayout(this);
  available_ = new QListWidget(this);
  available_->setObjectName(QStringLiteral("available"));
  current_ = new QListWidget(this);
  current_->setObjectName(QStringLiteral("current"));
  auto* availableLabel = new QLabel(gui::LoadText(kIdsAvailable), this);
  availableLabel->setBuddy(available_);
  auto* currentLabel = new QLabel(gui::LoadText(kIdsCurrent), this);
  currentLabel->setBuddy(current_);
  add_ = new QPushButton(gui::LoadText(kIdsAdd), this);
  remove_ = new QPushButton(gui::LoadText(kIdsRemove), this);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add_);
  middle->addWidget(remove_);
  middle->addStretch();
  auto* close = new QPushButton(gui::LoadText(kIdsClose), this);
  auto* reset = new QPushButton(gui::LoadText(kIdsReset), this);
  auto* help = new QPushButton(gui::LoadText(kIdsHelp), this);
  up_ = new QPushButton(gui::LoadText(kIdsUp), this);
  down_ = new QPushButton(gui::LoadText(kIdsDown), this);
  close->setDefault(true);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {close, reset, help, up_, down_}) side->addWidget(b);
  side->addStretch();
  grid->addWidget(availableLabel, 0, 0);
  grid->addWidget(currentLabel, 0, 2);
  grid->addWidget(available_, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(current_, 1, 2);
  grid->addLayout(side, 1, 3);
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveUp(); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveDown(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  for (QPushButton* b : {reset, help}) {
    // The callback is looked up at the click, so it may be set after construction; unset, the
    // click does nothing.
    connect(b, &QPushButton::clicked, this, [this] {
      if (onUnavailable) onUnavailable();
    });
  }
  connect(available_, &QListWidget::itemDoubleClicked, this, [this] { Add(); });
  connect(current_, &QListWidget::itemDoubleClicked, this, [this] { Remove(); });
  connect(available_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(current_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Must follow the creation of all the buttons: setting the current rows runs UpdateButtons,
  // which uses them.
  Fill();
  resize(560, 380);
}

void ToolBarCustomizeDialog::Fill() {
  // The available list: the separator first, then every table entry not on the bar.
  available_->clear();
  current_->clear();
  const std::vector<int>& on = bar_.Buttons();
  available_->addItem(MakeItem(kToolSeparator, images_));
  for (int i = 0; i < kToolButtonCount; ++i) {
    if (std::find(on.begin(), on.end(), i) == on.end()) available_->addItem(MakeItem(i, images_));
  }
  for (int b : on) current_->addItem(MakeItem(b, images_));
  available_->setCurrentRow(0);
  // An empty bar has no current row (-1): Remove, Up and Down go off and Add appends.
  current_->setCurrentRow(current_->count() > 0 ? 0 : -1);
  UpdateButtons();
}

void ToolBarCustomizeDialog::UpdateButtons() {
  add_->setEnabled(available_->currentItem() != nullptr);
  remove_->setEnabled(current_->currentItem() != nullptr);
  const int row = current_->currentRow();
  up_->setEnabled(row > 0);
  // Without the row >= 0 test, no current row (-1) would pass as 0 < count. Of three items, row 0
  // can only go down and row 2 only up.
  down_->setEnabled(row >= 0 && row + 1 < current_->count());
}

// The whole right list is sent each time, so the bar's order is the list's order. onChanged comes
// last, when the bar already has its new buttons.
void ToolBarCustomizeDialog::Apply() {
  std::vector<int> buttons;
  for (int i = 0; i < current_->count(); ++i) buttons.push_back(ButtonOf(current_->item(i)));
  bar_.SetButtons(buttons);
  // Needed beside the row signals: a change of the count under an unchanged current row sends
  // none.
  UpdateButtons();
  if (onChanged) onChanged();
}

void ToolBarCustomizeDialog::Add() {
  QListWidgetItem* chosen = available_->currentItem();
  if (!chosen) return;
  const int button = ButtonOf(chosen);
  // A button goes in before the bar's selected button, else at the end.
  const int at = current_->currentRow() >= 0 ? current_->currentRow() : current_->count();
  current_->insertItem(at, MakeItem(button, images_));
  // The new item becomes current, so the next Add lands before it: with B current in A B C, adding
  // X gives A X B C, then Y gives A Y X B C.
  current_->setCurrentRow(at);
  // A table button leaves the left list, so it can't be added twice; the separator stays for
  // repeated use.
  if (button != kToolSeparator) {
    const int row = available_->row(chosen);
    // takeItem hands the item over, so it is deleted here; chosen is dangling from now on.
    delete available_->takeItem(row);
    // The selection stays at the same place or steps back at the end: of 5 rows, taking row 4
    // leaves 4 and selects row 3.
    available_->setCurrentRow(std::min(row, available_->count() - 1));
  }
  Apply();
}

void ToolBarCustomizeDialog::Remove() {
  const int row = current_->currentRow();
  if (row < 0) return;
  const int button = ButtonOf(current_->item(row));
  delete current_->takeItem(row);
  // Removing the sole item gives min(0, -1) = -1, which leaves no current row.
  current_->setCurrentRow(std::min(row, current_->count() - 1));
  // A removed separator is just dropped, as the left list still has its own.
  if (button != kToolSeparator) {
    // Back to its place in table order, after the separator.
    int at = 1;
    while (at < available_->count() && ButtonOf(available_->item(at)) < button) ++at;
    // Keeps the ascending order Fill made: button 7 going back to separator, 2, 5, 9 stops at 9
    // and is put in at row 3.
    available_->insertItem(at, MakeItem(button, images_));
  }
  Apply();
}

void ToolBarCustomizeDialog::MoveUp() {
  const int row = current_->currentRow();
  if (row <= 0) return;
  // The take runs first, as an argument; the rows above it keep their numbers, so row - 1 still
  // means the item to pass.
  current_->insertItem(row - 1, current_->takeItem(row));
  // Taking the item out moved the current row elsewhere; setting it again lets repeated clicks
  // carry the same item on.
  current_->setCurrentRow(row - 1);
  Apply();
}

void ToolBarCustomizeDialog::MoveDown() {
  const int row = current_->currentRow();
  if (row < 0 || row + 1 >= current_->count()) return;
  // After the take the lower rows have moved up by one, so row + 1 is just past the next item: A B
  // C with A taken is B C, and A put in at 1 gives B A C.
  current_->insertItem(row + 1, current_->takeItem(row));
  current_->setCurrentRow(row + 1);
  Apply();
}
