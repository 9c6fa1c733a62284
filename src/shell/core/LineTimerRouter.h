// The main frame's timers in front of the message router: WM_TIMER for the
// break timer and the line's one-second timer goes to the open document's
// line block (nothing while none is open); every other message to the
// router behind it.
#pragma once

#include "platform/UiChannel.h"

class CNifLine;

class LineTimerRouter final : public qv::UiMessageHandler {
 public:
  explicit LineTimerRouter(qv::UiMessageHandler& next) : next_(next) {}

  void SetLine(CNifLine* line) { line_ = line; }
  intptr_t OnMessage(const qv::Message& message) override;

 private:
  qv::UiMessageHandler& next_;
  CNifLine* line_ = nullptr;
};
