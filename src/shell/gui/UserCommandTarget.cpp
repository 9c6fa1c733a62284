/*
 * Passes commands to UserCommands and gives each text send a progress window. The window is made
 * first, because the send takes it as its view; its buttons call back into the session.
 */
#include "shell/gui/UserCommandTarget.h"

#include "shell/core/TextSendSession.h"
#include "shell/gui/base/ActionCmdUI.h"
#include "shell/gui/base/GuiText.h"

bool UserCommandTarget::OnUpdateCommand(gui::CmdUI& ui) {
  gui::ActionCmdUI state(ui, router_.FindAction(ui.id));
  return commands_.Update(state);
}

void UserCommandTarget::OnCommand(UINT id) {
  if (id != kCmdSendText) {
    commands_.Execute(id);
    return;
  }
  const auto path = commands_.ChooseTextFile();
  if (!path) return;
  TextSendDialog* window = MakeWindow(false);
  if (!commands_.SendFile(*path, window)) {
    // Forget drops the cancel callback, so that deleting the window doesn't cancel a send that
    // never started.
    window->Forget();
    delete window;
  }
}

bool UserCommandTarget::SendText(const QString& text, bool fromClipboard) {
  // Tested before MakeWindow, so window_ keeps pointing to the running send's window.
  if (send_.IsRunning()) return false;
  const auto bytes = gui::ToCp932OrRefuse(text);
  if (!bytes) return false;
  TextSendDialog* window = MakeWindow(fromClipboard);
  if (!commands_.SendText(*bytes, fromClipboard, window)) {
    window->Forget();
    delete window;
    return false;
  }
  return true;
}

TextSendDialog* UserCommandTarget::MakeWindow(bool fromClipboard) {
  auto* window = new TextSendDialog(
      parent_, fromClipboard, [this] { send_.Skip(); }, [this] { send_.Cancel(); });
  window_ = window;
  window->show();
  return window;
}
