/*
 * Lets the user pick a template field and, where the field takes one, a format text, with the
 * format tried out on one stored time. A change of row refills the format combo, and a change of
 * row or of the combo's text redraws the sample through UpdateSample. accept() copies the widgets'
 * state into field_ and format_, which the chooser registered at the end reads once exec() has
 * returned Accepted. List rows serve as field numbers, so the order of the list has to agree with
 * the functions that take a field.
 */
#include "dialogs/gui/InsertFieldDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "dialogs/core/FieldFormats.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "store/Dates.h"
#include "textview/gui/InsertFieldChooser.h"

namespace {

constexpr UINT kIdsFieldFirst = 8192;
constexpr UINT kIdsCaption = 69580;
constexpr UINT kIdsFieldLabel = 69581;
constexpr UINT kIdsFormatLabel = 69582;
constexpr UINT kIdsSampleLabel = 69583;
constexpr UINT kIdsBadFormat = 69584;
constexpr int kFieldList = 119;
constexpr int kFormatCombo = 412;
constexpr int kSample = 413;

// A format goes into a field tag: text with a control byte (the tag's own
// marks among them), without a CP932 form or over the tag's limit is refused.
class FormatValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Invalid, unlike Intermediate, makes the line edit drop the keystroke and keep its earlier
  // text, so the beep and the status line are what tells the user why nothing appeared.
  State validate(QString& input, int&) const override {
    const std::optional<std::string> bytes = gui::ToCp932(input);
    if (bytes && IsFieldFormatText(*bytes)) return Acceptable;
    qv::Ui().MessageBeep(MB_OK);
    qv::Ui().SetStatusText(qv::LoadString(kIdsBadFormat));
    return Invalid;
  }
};

}  // namespace

CInsertFieldDialog::CInsertFieldDialog(QWidget* parent) : gui::CHelpDialog(parent), time_(GetLocalFileTimeNow()) {
  setObjectName(QStringLiteral("dialog124"));
  setWindowTitle(gui::LoadText(kIdsCaption));
  fields_ = new QListWidget(this);
  // Row i shows string kIdsFieldFirst + i, so row 3 loads 8195; inserting a string in the middle
  // of the run would shift the meaning of the rows after it.
  for (UINT i = 0; i < kTemplateFields; ++i) fields_->addItem(gui::LoadText(kIdsFieldFirst + i));
  gui::SetControlId(fields_, kFieldList);
  format_combo_ = new QComboBox(this);
  format_combo_->setEditable(true);
  format_combo_->setInsertPolicy(QComboBox::NoInsert);
  // The combo has a line edit only once it is editable, so setEditable(true) has to come first.
  format_combo_->lineEdit()->setValidator(new FormatValidator(format_combo_));
  gui::SetControlId(format_combo_, kFormatCombo);
  sample_ = new QLineEdit(this);
  sample_->setReadOnly(true);
  gui::SetControlId(sample_, kSample);
  auto* form = new QFormLayout;
  form->addRow(gui::LoadText(kIdsFieldLabel), fields_);
  form->addRow(gui::LoadText(kIdsFormatLabel), format_combo_);
  form->addRow(gui::LoadText(kIdsSampleLabel), sample_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(gui::LoadText(gui::kIdsButtonOk), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(gui::LoadText(gui::kIdsButtonCancel), QDialogButtonBox::RejectRole);
  gui::SetControlId(ok, IDOK);
  gui::SetControlId(cancel, IDCANCEL);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  connect(ok, &QPushButton::clicked, this, &CInsertFieldDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CInsertFieldDialog::reject);
  connect(fields_, &QListWidget::currentRowChanged, this, [this] { OnFieldChanged(); });
  connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(format_combo_, &QComboBox::editTextChanged, this, [this] { UpdateSample(); });
  // Selecting the first row comes after the connections, because the signal it sends is what fills
  // the combo and the sample for the first time.
  fields_->setCurrentRow(0);
}

const gui::HelpIdPair* CInsertFieldDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kFieldList, 0x20000 + kTemplate}, {kFormatCombo, 0x20000 + kTemplate}, {kSample, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

void CInsertFieldDialog::SetSampleTime(const FILETIME& time) {
  time_ = time;
  UpdateSample();
}

void CInsertFieldDialog::OnFieldChanged() {
  const int field = fields_->currentRow();
  const std::vector<std::string> choices = FieldFormatChoices(field);
  // clear() and setCurrentIndex() would each report a changed text and redraw a half-filled state;
  // with the combo's signals blocked the sample is drawn once, at the end.
  format_combo_->blockSignals(true);
  format_combo_->clear();
  for (const std::string& choice : choices) format_combo_->addItem(gui::FromCp932(choice));
  // A field without choices leaves the combo empty and disabled.
  format_combo_->setEnabled(!choices.empty());
  if (!choices.empty()) format_combo_->setCurrentIndex(0);
  format_combo_->blockSignals(false);
  UpdateSample();
}

void CInsertFieldDialog::UpdateSample() {
  const int field = fields_->currentRow();
  const std::optional<std::string> format = gui::ToCp932(format_combo_->currentText());
  sample_->setText(format && FieldFormatOf(field) != FieldFormatKind::kNone
                       ? gui::FromCp932(FieldSample(field, *format, time_))
                       : QString());
}

// On a refusal the dialog stays open. field_ may have changed by then, so the results count only
// after Accepted.
void CInsertFieldDialog::accept() {
  const int field = fields_->currentRow();
  if (field < 0) return;
  field_ = field;
  // Emptied first so that a field without a format returns an empty string and not one from an
  // earlier attempt.
  format_.clear();
  if (FieldFormatOf(field) != FieldFormatKind::kNone) {
    const std::optional<std::string> format = gui::ToCp932(format_combo_->currentText());
    // Checked again because a validator holds back typing but does not undo a text that code puts
    // into the edit.
    if (!format || !IsFieldFormatText(*format)) {
      qv::Ui().MessageBeep(MB_OK);
      qv::Ui().SetStatusText(qv::LoadString(kIdsBadFormat));
      format_combo_->setFocus();
      return;
    }
    format_ = *format;
  }
  gui::CHelpDialog::accept();
}

void RegisterInsertFieldChooser() {
  RegisteredInsertFieldChooser() = [](QWidget* parent) -> std::optional<InsertFieldChoice> {
    CInsertFieldDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return InsertFieldChoice{dialog.Field(), dialog.Format()};
  };
}
