/*
 * Consumes WM_TIMER here whatever its id: an unknown timer, a payload of another type or a missing
 * line gives 0 and does not reach next_.
 */
#include "shell/core/LineTimerRouter.h"

#include <variant>

#include "line/NifLine.h"
#include "platform/FrameMessages.h"

intptr_t LineTimerRouter::OnMessage(const qv::Message& message) {
  if (message.code != WM_TIMER) return next_.OnMessage(message);
  const auto* args = std::get_if<qv::IntArgs>(&message.payload);
  if (!args) return 0;
  const UINT id = static_cast<UINT>(args->w);
  if (line_ && (id == ID_TIMER_BREAK || id == ID_TIMER_LINE)) line_->OnTimer(id);
  return 0;
}
