// The small controls the connection settings' pages share: CP932-limited
// edits with their control ids, labelled rows and the texts in both forms.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <string>

#include "shell/gui/base/ByteLimitValidator.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/HelpDialog.h"

namespace connection {

inline QLineEdit* Edit(QWidget* parent, int id, int bytes) {
  auto* edit = new QLineEdit(parent);
  gui::SetControlId(edit, id);
  edit->setValidator(new CByteLimitValidator(bytes, edit));
  return edit;
}

inline QLabel* Label(QWidget* parent, const char* utf8, int id = 0) {
  auto* label = new QLabel(QString::fromUtf8(utf8), parent);
  if (id) gui::SetControlId(label, id);
  return label;
}

// The validator keeps every text CP932 can hold.
inline std::string Bytes(const QLineEdit* edit) { return gui::ToCp932(edit->text()).value_or(std::string()); }
inline void SetBytes(QLineEdit* edit, const std::string& bytes) { edit->setText(gui::FromCp932(bytes)); }

}  // namespace connection
