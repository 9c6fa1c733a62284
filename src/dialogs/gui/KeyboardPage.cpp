/*
 * Turns key presses into key table entries and binds them to commands in the table of a
 * DefinitionsCopy. A category row fills the command list, a command row fills the list of its keys
 * and the description, and the capture field reports through onChanged so that the page can show
 * which command holds the pressed combination. Assigning, deleting and resetting change copy_.keys
 * at once and then redraw. keyIndex_ ties the rows of the key list to positions in that table, so
 * it has to be rebuilt after a change to the table.
 */
#include "dialogs/gui/KeyboardPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/core/KeyTable.h"
#include "shell/gui/base/AcceleratorTranslator.h"
#include "shell/gui/base/GuiText.h"
#include "store/DefinitionsCopy.h"
#include "store/KeyNames.h"

namespace {

constexpr UINT kIdsCategoryLabel = 69596;
constexpr UINT kIdsCommandLabel = 69597;
constexpr UINT kIdsHotKeyLabel = 69598;
constexpr UINT kIdsAssignmentLabel = 69599;
constexpr UINT kIdsUnbound = 69600;
constexpr UINT kIdsCurrentLabel = 69601;
constexpr UINT kIdsDescriptionGroup = 69602;
constexpr UINT kIdsAssign = 69603;
constexpr UINT kIdsDelete = 69604;
constexpr UINT kIdsReset = 69605;
constexpr UINT kIdsCaption = 69606;
constexpr int kCategories = 374;
constexpr int kCommands = 375;
constexpr int kHotKey = 376;
constexpr int kCurrent = 377;
constexpr int kAssign = 378;
constexpr int kDelete = 379;
constexpr int kDescription = 381;
constexpr int kAssignment = 382;
constexpr int kAssignmentLabel = 383;

// Translates Qt's modifiers to the table's bits: Ctrl+Shift gives kModCtrl | kModShift. Others,
// such as the keypad flag, are dropped.
unsigned ModifiersOf(const QKeyEvent& key) {
  const Qt::KeyboardModifiers m = key.modifiers();
  return ((m & Qt::ShiftModifier) ? kModShift : 0) | ((m & Qt::ControlModifier) ? kModCtrl : 0) |
         ((m & Qt::AltModifier) ? kModAlt : 0);
}

QListWidget* MakeList(QWidget* parent, int id) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  gui::SetControlId(list, id);
  return list;
}

}  // namespace

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  // Input methods, drops and the context menu could all bring in text without a captured key
  // behind it, so that the field would show something other than flags_ and key_.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

// Keys are taken here and not in keyPressEvent, because QWidget::event uses Tab and Backtab to
// move the focus before keyPressEvent would see them.
bool CHotKeyEdit::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // An accepted override makes Qt deliver the key as an ordinary KeyPress, which the code below
    // then captures.
    event->accept();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QLineEdit::event(event);
  auto* key = static_cast<QKeyEvent*>(event);
  const std::optional<std::string> text = gui::ToCp932(key->text());
  const KeyCapture capture = CaptureKey(gui::VirtualKeyOfEvent(*key), ModifiersOf(*key), text ? *text : std::string());
  // Both values are stored even when the capture failed, so an empty text, not key_, is the sign
  // that there is nothing to assign.
  flags_ = capture.flags;
  key_ = capture.key;
  if (capture.captured) {
    ACCEL a;
    a.fVirt = flags_;
    a.key = key_;
    setText(gui::FromCp932(KeyComboText(a)));
  } else {
    // Whatever the field showed is no longer what an assignment would store.
    clear();
  }
  // Told before the key is passed on, so the page also drops its old assignment line when Esc or
  // Tab was pressed.
  if (onChanged) onChanged();
  if (capture.captured) return true;
  const int k = key->key();
  // These keys leave the field only when they were not captured; a combination with one of them
  // that CaptureKey accepts has already returned above.
  const bool passes = k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return ||
                      k == Qt::Key_Enter || k == Qt::Key_F4 || k == Qt::Key_F6 || k == Qt::Key_F10;
  if (!passes) return true;  // plain F1 and keys without a form do nothing here
  // The base class moves the focus for these two.
  if (k == Qt::Key_Tab || k == Qt::Key_Backtab) return QLineEdit::event(event);
  key->ignore();  // Esc, Enter and the system keys go on to the dialog
  return false;
}

// The page keeps a reference, so the copy must outlive it.
CKeyboardPage::CKeyboardPage(DefinitionsCopy& copy) : CMyPropertyPage(kTemplate, kIdsCaption), copy_(copy) {}

bool CKeyboardPage::OnInitDialog() {
  categories_ = MakeList(this, kCategories);
  commands_ = MakeList(this, kCommands);
  hotKey_ = new CHotKeyEdit(this);
  gui::SetControlId(hotKey_, kHotKey);
  assignmentLabel_ = new QLabel(gui::LoadText(kIdsAssignmentLabel), this);
  gui::SetControlId(assignmentLabel_, kAssignmentLabel);
  assignment_ = new QLabel(this);
  gui::SetControlId(assignment_, kAssignment);
  current_ = MakeList(this, kCurrent);
  assign_ = new QPushButton(gui::LoadText(kIdsAssign), this);
  gui::SetControlId(assign_, kAssign);
  delete_ = new QPushButton(gui::LoadText(kIdsDelete), this);
  gui::SetControlId(delete_, kDelete);
  reset_ = new QPushButton(gui::LoadText(kIdsReset), this);
  // Assign and Delete are connected further down, but this button is not: it carries kIdReset, and
  // its work is done in OnReset, an override of the base page's method.
  gui::SetControlId(reset_, kIdReset);
  auto* group = new QGroupBox(gui::LoadText(kIdsDescriptionGroup), this);
  description_ = new QLabel(group);
  description_->setWordWrap(true);
  gui::SetControlId(description_, kDescription);
  (new QVBoxLayout(group))->addWidget(description_);

  auto label = [this](UINT id, QWidget* buddy) {
    auto* l = new QLabel(gui::LoadText(id), this);
    l->setBuddy(buddy);
    return l;
  };
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(kIdsCategoryLabel, categories_), 0, 0);
  grid->addWidget(categories_, 1, 0);
  grid->addWidget(label(kIdsCommandLabel, commands_), 2, 0);
  grid->addWidget(commands_, 3, 0, 4, 1);
  grid->addWidget(label(kIdsHotKeyLabel, hotKey_), 0, 1);
  grid->addWidget(hotKey_, 1, 1, Qt::AlignTop);
  auto* assignmentRow = new QVBoxLayout;
  assignmentRow->addWidget(assignmentLabel_);
  assignmentRow->addWidget(assignment_);
  grid->addLayout(assignmentRow, 2, 1);
  grid->addWidget(label(kIdsCurrentLabel, current_), 3, 1);
  grid->addWidget(current_, 4, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {assign_, delete_, reset_}) buttons->addWidget(b);
  buttons->addStretch();
  grid->addLayout(buttons, 1, 2, 4, 1);
  grid->addWidget(group, 5, 1, 2, 2);

  // Filled before the height is set, since an empty list has no row to measure. With a row hint of
  // 16 and a frame of 1, six categories give 16 * 6 + 2 + 12 = 110.
  for (int c = 0; c < kKeyCategories; ++c) categories_->addItem(gui::FromCp932(CategoryName(c)));
  // The six categories show whole; the command list takes the height.
  categories_->setFixedHeight(categories_->sizeHintForRow(0) * kKeyCategories + 2 * categories_->frameWidth() + 12);
  // Row 4 holds the list of current keys and lies within the command list's rows 3 to 6, so both
  // lists grow with the page.
  grid->setRowStretch(4, 1);
  assignmentLabel_->hide();
  assign_->setEnabled(false);
  delete_->setEnabled(false);
  hotKey_->onChanged = [this] { OnCaptureChanged(); };
  connect(categories_, &QListWidget::currentRowChanged, this, [this] { FillCommands(); });
  connect(commands_, &QListWidget::currentRowChanged, this, [this] { OnCommandChanged(); });
  connect(current_, &QListWidget::itemSelectionChanged, this,
          [this] { delete_->setEnabled(!current_->selectedItems().isEmpty()); });
  connect(assign_, &QPushButton::clicked, this, [this] { OnAssign(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  // Comes after the connections, because its signal fills the command list, the keys and the
  // description.
  categories_->setCurrentRow(0);
  return true;
}

const gui::HelpIdPair* CKeyboardPage::GetHelpIds() const {
  constexpr DWORD topic = 0x20000 + kTemplate;
  static const gui::HelpIdPair table[] = {{kCategories, topic}, {kCommands, topic},    {kHotKey, topic},
                                          {kCurrent, topic},    {kAssign, topic},      {kDelete, topic},
                                          {kIdReset, topic},    {kDescription, topic}, {0, 0}};
  return table;
}

// Returning false hands the event to the field without the base filter seeing it. hotKey_ is null
// until OnInitDialog has created it.
bool CKeyboardPage::eventFilter(QObject* watched, QEvent* event) {
  // The capture field takes every key itself, F1 and Shift+F1 included.
  if (hotKey_ && watched == hotKey_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
    return false;
  return CMyPropertyPage::eventFilter(watched, event);
}

UINT CKeyboardPage::SelectedCommand() const {
  // The lists do not exist before OnInitDialog; until then the answer is 0.
  if (!categories_ || !commands_) return 0;
  return CommandOfSelection(categories_->currentRow(), commands_->currentRow());
}

void CKeyboardPage::FillCommands() {
  // Blocked so that clear() and setCurrentRow() do not each run OnCommandChanged. The single call
  // at the end also covers an empty category, which has no row to select.
  commands_->blockSignals(true);
  commands_->clear();
  for (UINT id : CategoryCommands(categories_->currentRow())) commands_->addItem(gui::FromCp932(CommandListText(id)));
  if (commands_->count() > 0) commands_->setCurrentRow(0);
  commands_->blockSignals(false);
  OnCommandChanged();
}

void CKeyboardPage::OnCommandChanged() {
  ShowCurrentKeys();
  description_->setText(gui::FromCp932(CommandDescription(SelectedCommand())));
}

void CKeyboardPage::ShowCurrentKeys() {
  // The selection handler cannot do this here, since the list's signals are blocked while it is
  // cleared.
  delete_->setEnabled(false);
  current_->blockSignals(true);
  current_->clear();
  // The global function is meant; the page's own CurrentKeys() hides it without the "::". If a
  // command's keys stand at positions 2 and 7 of the table, keyIndex_ is {2, 7} and list row 1
  // means entry 7.
  keyIndex_ = ::CurrentKeys(copy_.keys, SelectedCommand());
  for (int index : keyIndex_) current_->addItem(gui::FromCp932(KeyComboText(copy_.keys[static_cast<size_t>(index)])));
  current_->blockSignals(false);
}

void CKeyboardPage::OnCaptureChanged() {
  if (hotKey_->text().isEmpty()) {
    assignmentLabel_->hide();
    assignment_->clear();
    assign_->setEnabled(false);
    return;
  }
  assignmentLabel_->show();
  // A negative result means that no command holds the combination, and the "unbound" text is shown
  // in place of a command.
  const int at = FindBinding(copy_.keys, hotKey_->CapturedFlags(), hotKey_->CapturedKey());
  assignment_->setText(at >= 0 ? gui::FromCp932(CommandListText(copy_.keys[static_cast<size_t>(at)].cmd))
                               : gui::LoadText(kIdsUnbound));
  assign_->setEnabled(hotKey_->CapturedKey() != 0);
}

void CKeyboardPage::OnAssign() {
  const UINT command = SelectedCommand();
  // When Assign refuses, the captured combination stays in the field and the lists keep their
  // state.
  if (!Assign(copy_.keys, hotKey_->CapturedFlags(), hotKey_->CapturedKey(), command)) return;
  ShowCurrentKeys();
  hotKey_->clear();
  // clear() is not a key press and so does not reach onChanged; without this call the old
  // assignment line and the enabled button would remain.
  OnCaptureChanged();
}

void CKeyboardPage::OnDelete() {
  const int row = current_->currentRow();
  // A list can have a current row that is not selected, so both are checked before the row is used
  // as an index.
  if (row < 0 || static_cast<size_t>(row) >= keyIndex_.size() || current_->selectedItems().isEmpty()) return;
  DeleteAt(copy_.keys, keyIndex_[static_cast<size_t>(row)]);
  // Rebuilds keyIndex_, whose positions were taken before the entry was deleted.
  ShowCurrentKeys();
  // The row above is selected next: after deleting row 2, row 1. After deleting row 0 nothing is
  // selected and the button stays disabled.
  if (row > 0) {
    current_->setCurrentRow(row - 1);
    delete_->setEnabled(true);
  }
}

void CKeyboardPage::OnReset() {
  ResetToDefault(copy_.keys);
  // The selected command stays the same, but its keys may differ now.
  OnCommandChanged();
}
