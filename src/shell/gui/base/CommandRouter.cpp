/*
 * Ties QActions to command targets: a triggered action calls Execute, which asks Query before it
 * runs the command, and Update writes the same Query result back to the action. The target list is
 * fetched anew from the provider for each query and each run, so routing follows what the provider
 * returns at that moment. Actions are made on first use, kept by id and owned by the router as
 * their QObject parent.
 */
#include "shell/gui/base/CommandRouter.h"

#include <QAction>
#include <QMenu>

#include "platform/StringTable.h"
#include "shell/gui/base/GuiText.h"

namespace gui {

QAction* CommandRouter::FindAction(UINT id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* CommandRouter::Action(UINT id) {
  if (QAction* a = FindAction(id)) return a;
  auto* action = new QAction(this);
  // IdOf reads the id back from here; an action without one gives 0 and Update leaves it alone.
  action->setData(QVariant::fromValue(id));
  if (qv::HasString(id)) {
    const QString prompt = LoadText(id);
    const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
    // "Opens a file\nOpen" gives the status tip "Opens a file" and the tool tip "Open"; without a
    // line break no tool tip is set.
    action->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
    if (nl >= 0) action->setToolTip(prompt.mid(nl + 1));
  }
  connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
  actions_[id] = action;
  return action;
}

UINT CommandRouter::IdOf(const QAction* action) { return action ? action->data().value<UINT>() : 0; }

CmdUI CommandRouter::Query(UINT id) const {
  CmdUI ui;
  ui.id = id;
  if (!targets_) {
    ui.enabled = false;
    return ui;
  }
  const std::vector<CommandTarget*> targets = targets_();
  for (CommandTarget* t : targets) {
    // A target's rule ends the search even when it disables the command; later targets are not
    // asked.
    if (t && t->OnUpdateCommand(ui)) return ui;
  }
  ui.enabled = false;
  for (CommandTarget* t : targets) {
    if (t && t->HasCommand(id)) {
      ui.enabled = true;
      break;
    }
  }
  return ui;
}

bool CommandRouter::Execute(UINT id) {
  // The state is asked again here, so a command that was disabled since the last Update does not
  // run.
  if (!targets_ || !Query(id).enabled) return false;
  for (CommandTarget* t : targets_()) {
    if (t && t->HasCommand(id)) {
      t->OnCommand(id);
      return true;
    }
  }
  return false;
}

void CommandRouter::Update(QAction* action) {
  const UINT id = IdOf(action);
  if (id == 0) return;
  const CmdUI ui = Query(id);
  action->setEnabled(ui.enabled);
  // Must come before setChecked, which has no effect on an action that is not checkable; once
  // checkable, an action stays so.
  action->setCheckable(ui.checked || ui.radio || action->isCheckable());
  action->setChecked(ui.checked);
  if (ui.text) {
    action->setText(*ui.text);
    // The item's own text from now on: the key names go after its tab.
    action->setProperty("baseText", *ui.text);
  }
}

void CommandRouter::UpdateMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) continue;  // a sub-menu updates when it opens
    if (!a->isSeparator()) Update(a);
  }
}

void CommandRouter::UpdateAll() {
  for (auto& [id, action] : actions_) Update(action);
}

}  // namespace gui
