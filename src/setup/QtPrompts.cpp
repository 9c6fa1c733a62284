/*
 * Turns a prompt into a modal message box and the clicked button back into an answer. An installed
 * script takes precedence over the box and is shared by every instance, whatever its parent
 * widget.
 */
#include "setup/QtPrompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv::setup {
namespace {

// Created on first use and kept for the whole process, so a script stays in force until another
// replaces it. Setting an empty function brings the boxes back, because Ask tests it before
// calling.
QtPrompts::Script& TheScript() {
  static QtPrompts::Script script;
  return script;
}

}  // namespace

void QtPrompts::SetScript(Script script) { TheScript() = std::move(script); }

Answer QtPrompts::Ask(const Prompt& prompt) {
  if (TheScript()) return TheScript()(prompt);
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromUtf8(kSetupCaption));
  box.setText(QString::fromStdString(prompt.text));
  box.setIcon(prompt.icon == BoxIcon::stop      ? QMessageBox::Critical
              : prompt.icon == BoxIcon::warning ? QMessageBox::Warning
                                                : QMessageBox::Information);
  struct Choice {
    Answer answer;
    const char* text;
    QMessageBox::ButtonRole role;
  };
  std::vector<Choice> choices;
  switch (prompt.buttons) {
    case Buttons::ok: choices = {{Answer::ok, "OK", QMessageBox::AcceptRole}}; break;
    case Buttons::yesNo:
      choices = {{Answer::yes, "はい(&Y)", QMessageBox::YesRole}, {Answer::no, "いいえ(&N)", QMessageBox::NoRole}};
      break;
    case Buttons::abortRetryIgnore:
      choices = {{Answer::abort, "中止(&A)", QMessageBox::RejectRole},
                 {Answer::retry, "再試行(&R)", QMessageBox::AcceptRole},
                 {Answer::ignore, "無視(&I)", QMessageBox::ActionRole}};
      break;
  }
  // The box owns the buttons. The pairs only map a pointer back to its answer, so they are used
  // while the box is still alive.
  std::vector<std::pair<QPushButton*, Answer>> buttons;
  for (auto& c : choices) {
    QPushButton* b = box.addButton(QString::fromUtf8(c.text), c.role);
    buttons.emplace_back(b, c.answer);
    if (c.answer == prompt.preselected) box.setDefaultButton(b);
  }
  box.exec();
  // The answer is found by button pointer, not by exec()'s result, which for custom buttons is no
  // standard button code.
  for (auto& [button, answer] : buttons)
    if (box.clickedButton() == button) return answer;
  // Closed without a button: the safe answer of each kind of box.
  return prompt.buttons == Buttons::yesNo              ? Answer::no
         : prompt.buttons == Buttons::abortRetryIgnore ? Answer::abort
                                                       : Answer::ok;
}

}  // namespace qv::setup
