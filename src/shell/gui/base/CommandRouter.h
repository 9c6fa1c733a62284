// The command layer: every command id has one QAction (its tool tip and
// status tip from the string table, "prompt\ntip"), a command goes to the
// first target that has it and its update-UI record is filled by the first
// target with a rule for it, in the order the provider gives (active view,
// document, main frame, application). Without a rule a command is enabled
// when some target has it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/Win32Types.h"

class QAction;
class QMenu;

namespace gui {

struct CmdUI {
  UINT id = 0;
  bool enabled = true;
  bool checked = false;
  bool radio = false;
  std::optional<QString> text;
  void Enable(bool on = true) { enabled = on; }
  void SetCheck(bool on = true) { checked = on; }
  void SetRadio(bool on = true) {
    radio = true;
    checked = on;
  }
  void SetText(const QString& t) { text = t; }
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual bool HasCommand(UINT id) const = 0;
  virtual void OnCommand(UINT id) = 0;
  // False when the target has no rule for the id (the next target is asked).
  virtual bool OnUpdateCommand(CmdUI& ui) {
    (void)ui;
    return false;
  }
};

class CommandRouter final : public QObject {
 public:
  using TargetList = std::function<std::vector<CommandTarget*>()>;
  explicit CommandRouter(QObject* parent = nullptr) : QObject(parent) {}

  void SetTargets(TargetList targets) { targets_ = std::move(targets); }

  // The one action of the command (created on first use).
  QAction* Action(UINT id);
  QAction* FindAction(UINT id) const;
  // The state the targets give the command now.
  CmdUI Query(UINT id) const;
  // Runs the command when it is enabled; false when it is disabled or none has it.
  bool Execute(UINT id);
  // Applies the targets' state to the action, and to every action of a menu
  // and its sub-menus.
  void Update(QAction* action);
  void UpdateMenu(QMenu* menu);
  void UpdateAll();

  static UINT IdOf(const QAction* action);

 private:
  TargetList targets_;
  std::map<UINT, QAction*> actions_;
};

}  // namespace gui
