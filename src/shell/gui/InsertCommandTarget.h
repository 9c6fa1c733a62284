// The open user's insert commands (forum, home party, patio) when the place
// tree is not the active view: the place goes to its kind's fixed folder,
// and only while inserting there is on and no auto patrol runs.
#pragma once

#include <functional>

#include "shell/gui/base/CommandRouter.h"

class CNifDoc;
class QWidget;

class InsertCommandTarget final : public gui::CommandTarget {
 public:
  InsertCommandTarget(std::function<CNifDoc*()> document, QWidget* owner)
      : document_(std::move(document)), owner_(owner) {}

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

 private:
  bool CanRun(UINT id, CNifDoc** doc) const;

  std::function<CNifDoc*()> document_;
  QWidget* owner_;
};
