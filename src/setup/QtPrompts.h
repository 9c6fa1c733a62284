// The setup's message boxes on Qt: the caption "Quorvel ｾｯﾄｱｯﾌﾟ", Japanese
// buttons, the preselected button as default. A test installs a script that
// answers instead of a box and sees every prompt.
#pragma once

#include <functional>

#include "setup/core/SetupStrings.h"

class QWidget;

namespace qv::setup {

class QtPrompts : public SetupPrompts {
 public:
  using Script = std::function<Answer(const Prompt&)>;
  explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  Answer Ask(const Prompt& prompt) override;

  // Tests: answers every prompt from now on without showing a box.
  static void SetScript(Script script);

 private:
  QWidget* parent_;
};

}  // namespace qv::setup
