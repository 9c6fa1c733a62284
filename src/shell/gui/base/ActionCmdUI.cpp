/*
 * Converts command texts between CP932 bytes and the action's Unicode text.
 */
#include "shell/gui/base/ActionCmdUI.h"

#include <QAction>

#include "shell/gui/base/GuiText.h"

namespace gui {

void ActionCmdUI::SetText(const std::string& text) { state_.SetText(FromCp932(text)); }

std::string ActionCmdUI::GetText() const {
  if (!action_) return {};
  // A text set during this update goes before the action's own.
  const QString text = state_.text ? *state_.text : action_->text();
  if (auto bytes = ToCp932(text)) return *bytes;
  // Converts character by character, with '?' for each that has no CP932 form.
  QString plain;
  for (const QChar c : text) plain += ToCp932(QString(c)) ? c : QLatin1Char('?');
  return ToCp932(plain).value_or(std::string());
}

}  // namespace gui
