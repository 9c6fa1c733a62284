// What the core asks of the user interface without knowing it: message boxes,
// beeps, the wait cursor, the status bar's first pane and the patrol-status
// text. The GUI installs its implementation; the core's default does nothing
// and answers message boxes with their default button.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

namespace qv {

class UiServices {
 public:
  virtual ~UiServices() = default;
  // text and caption are CP932; type holds MB_* bits; returns IDOK, IDYES, IDNO, ...
  virtual int MessageBox(std::string_view text, UINT type) = 0;
  virtual void MessageBeep(UINT type) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  virtual void SetPatrolStatusText(std::string_view text) = 0;
};

// The installed services (never null). Install(nullptr) restores the default.
UiServices& Ui();
void InstallUiServices(UiServices* services);

// Shows the wait cursor for a scope.
class WaitCursor {
 public:
  WaitCursor() { Ui().BeginWaitCursor(); }
  ~WaitCursor() { Ui().EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace qv
