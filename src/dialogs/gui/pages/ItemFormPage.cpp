/*
 * Builds a property page row by row in a grid and keeps its values apart from its widgets.
 * Subclasses add controls in their constructors, and a fill stores texts and check states by
 * control id; Refresh later copies them into the controls. The Shown functions find the entry
 * again through the sheet's target each time, so no item pointer is kept between calls.
 */
#include "dialogs/gui/pages/ItemFormPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "shell/gui/base/GuiText.h"
#include "store/ItemArray.h"

CItemFormPage::CItemFormPage(UINT templateId, UINT captionId) : CPropertyItemPage(templateId) {
  SetCaption(gui::LoadText(captionId ? captionId : kIdsInfoCaption));
  form_ = new QGridLayout(this);
  form_->setColumnStretch(1, 1);
  // Row 99 takes the spare height and pushes the form to the top, as long as the controls use
  // fewer rows.
  form_->setRowStretch(99, 1);
  // The closing pair of the help table. Register inserts in front of it, so it stays last.
  help_.push_back({0, 0});
}

void CItemFormPage::Register(QWidget* control, int id) {
  gui::SetControlId(control, id);
  // Inserting can move the table in memory, so a pointer from GetHelpIds does not outlast a later
  // Register.
  help_.insert(help_.end() - 1, gui::HelpIdPair{static_cast<DWORD>(id), PageHelpId()});
}

QLineEdit* CItemFormPage::AddEdit(int id, const char* label, bool readOnly, int bytes, const char* note) {
  auto* edit = new QLineEdit(this);
  auto* text = new QLabel(QString::fromUtf8(label), this);
  text->setBuddy(edit);
  edit->setReadOnly(readOnly);
  if (bytes > 0) edit->setValidator(new CByteLimitValidator(bytes, edit));
  Register(edit, id);
  form_->addWidget(text, row_, 0);
  form_->addWidget(edit, row_, 1);
  ++row_;
  // A note takes a row of its own under the edit, so such an edit uses two rows.
  if (note) form_->addWidget(new QLabel(QString::fromUtf8(note), this), row_++, 1);
  return edit;
}

QCheckBox* CItemFormPage::AddCheck(int id, const char* label) {
  auto* box = new QCheckBox(QString::fromUtf8(label), this);
  Register(box, id);
  form_->addWidget(box, row_++, 0, 1, 2);
  return box;
}

QPushButton* CItemFormPage::AddButton(int id, const char* label) {
  auto* button = new QPushButton(QString::fromUtf8(label), this);
  Register(button, id);
  form_->addWidget(button, row_++, 1, Qt::AlignRight);
  return button;
}

QComboBox* CItemFormPage::AddCombo(int id, QLabel* label) {
  auto* combo = new QComboBox(this);
  Register(combo, id);
  if (label) {
    label->setBuddy(combo);
    form_->addWidget(label, row_, 0);
  }
  form_->addWidget(combo, row_++, 1);
  return combo;
}

QLabel* CItemFormPage::AddText(int id, const QString& text) {
  auto* label = new QLabel(text, this);
  if (id) Register(label, id);
  form_->addWidget(label, row_++, 0, 1, 2);
  return label;
}

// Signals are blocked so that handlers do not take these changes for the user's. The stored values
// are kept, so another Refresh writes them again over anything typed since.
void CItemFormPage::Refresh() {
  for (const auto& [id, text] : texts_) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) {
      const QSignalBlocker block(edit);
      edit->setText(gui::FromCp932(text));
    }
  }
  for (const auto& [id, checked] : checks_) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) {
      const QSignalBlocker block(box);
      box->setChecked(checked);
    }
  }
}

bool CItemFormPage::OnSetActive() {
  // Copies the values only once per fill; returning to a page already filled leaves the user's
  // typing alone.
  if (!IsFilled()) {
    Refresh();
    SetFilled(true);
  }
  return true;
}

// Text that cannot be converted becomes an empty string.
std::string CItemFormPage::Typed(const QString& text) { return gui::ToCp932(text).value_or(std::string()); }

std::optional<int> CItemFormPage::ShownIndex() const {
  CPropertyTarget* target = Target();
  const int index = target ? target->Resolve() : -1;
  // 0 is a valid index, so a missing target or entry is told by a negative one.
  if (index < 0) return std::nullopt;
  return index;
}

CItem* CItemFormPage::ShownItem() const {
  const std::optional<int> index = ShownIndex();
  return index ? Target()->List()->GetAt(*index) : nullptr;
}

CItem* CItemFormPage::OwningPlace() const {
  CPropertyTarget* target = Target();
  return target && target->List() ? target->List()->m_pPlace : nullptr;
}
