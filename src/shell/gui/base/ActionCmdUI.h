// The core's command state (CCmdUI) over the command layer's record of one
// action: what an update handler of the core sets, the QAction then shows.
#pragma once

#include <string>

#include "platform/CmdUI.h"
#include "shell/gui/base/CommandRouter.h"

class QAction;

namespace gui {

class ActionCmdUI final : public CCmdUI {
 public:
  // action may be null (no item made yet): then no text is read.
  ActionCmdUI(CmdUI& state, const QAction* action) : CCmdUI(state.id), state_(state), action_(action) {}

  void Enable(bool on = true) override { state_.Enable(on); }
  void SetCheck(int check = 1) override { state_.SetCheck(check != 0); }
  void SetRadio(bool on = true) override { state_.SetRadio(on); }
  // CP932.
  void SetText(const std::string& text) override;
  bool IsMenuItem() const override { return action_ != nullptr; }
  // The text as it stands, CP932 (characters without a form become '?').
  std::string GetText() const override;

 private:
  CmdUI& state_;
  const QAction* action_;
};

}  // namespace gui
