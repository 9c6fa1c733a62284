// The dialog "ﾌｨｰﾙﾄﾞの挿入": a template field and, for the date and time
// fields, its format, with a sample of the format on a time taken once.
#pragma once

#include <string>

#include "platform/Win32Types.h"
#include "shell/gui/base/HelpDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;

class CInsertFieldDialog final : public gui::CHelpDialog {
 public:
  static constexpr UINT kTemplate = 124;

  explicit CInsertFieldDialog(QWidget* parent = nullptr);

  const gui::HelpIdPair* GetHelpIds() const override;
  // The time the samples show (the local time at construction).
  void SetSampleTime(const FILETIME& time);
  // After OK: the field and, for a date or time field, the format (CP932).
  int Field() const { return field_; }
  const std::string& Format() const { return format_; }
  void accept() override;

  QListWidget* FieldList() const { return fields_; }
  QComboBox* FormatCombo() const { return format_combo_; }
  QLineEdit* SampleEdit() const { return sample_; }

 private:
  void OnFieldChanged();
  void UpdateSample();

  QListWidget* fields_ = nullptr;
  QComboBox* format_combo_ = nullptr;
  QLineEdit* sample_ = nullptr;
  FILETIME time_{};
  int field_ = -1;
  std::string format_;
};

// Registers the dialog as the message pane's insert-field chooser.
void RegisterInsertFieldChooser();
