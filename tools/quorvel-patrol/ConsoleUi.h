// The UI services of the command-line runner: message boxes and beeps go to
// standard error as UTF-8 lines; a question is answered with its default.
#pragma once

#include "platform/UiServices.h"

class ConsoleUi final : public qv::UiServices {
 public:
  int MessageBox(std::string_view text, UINT type) override;
  void MessageBeep(UINT type) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SetStatusText(std::string_view) override {}
  void SetPatrolStatusText(std::string_view) override {}
};
