// The open user's document commands on the command route: the patrol level,
// the 'new' definition and the text send (its file dialog and its window), and
// the send of a text from the clipboard or a drop.
#pragma once

#include <QPointer>
#include <QString>

#include "shell/core/UserCommands.h"
#include "shell/gui/TextSendDialog.h"
#include "shell/gui/base/CommandRouter.h"

class QWidget;

class UserCommandTarget final : public gui::CommandTarget {
 public:
  // router gives the actions whose texts the update handlers read; parent owns the send windows.
  UserCommandTarget(UserCommands& commands, TextSendSession& send, gui::CommandRouter& router, QWidget* parent)
      : commands_(commands), send_(send), router_(router), parent_(parent) {}

  bool HasCommand(UINT id) const override { return UserCommands::Has(id); }
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

  // A text from the clipboard or a drop; false when a send runs already or
  // the text has characters without a CP932 form (refused with a beep).
  bool SendText(const QString& text, bool fromClipboard);
  TextSendDialog* Window() const { return window_; }

 private:
  TextSendDialog* MakeWindow(bool fromClipboard);

  UserCommands& commands_;
  TextSendSession& send_;
  gui::CommandRouter& router_;
  QWidget* parent_;
  QPointer<TextSendDialog> window_;
};
