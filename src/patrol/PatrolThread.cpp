#include "patrol/PatrolThread.h"

#include <memory>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolRun.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolSteps.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

int PatrolThreadProc(CPatrolContext* context) {
  // The steps: the context's table when it has one (tests), else the areas that exist.
  const CPatrolSteps steps = context->steps ? *context->steps : CPatrolSteps::Defaults();
  auto session = std::make_unique<CPatrolSession>(context);
  // The run's own result: a hang-up it asked for may set the line-lost code
  // in the context after the run has ended.
  const int result = CPatrolRun(*session, steps).Run();
  session.reset();
  // The very last act: from here on the document may join this thread.
  if (context->channel) {
    context->channel->post(qv::PostedMessage(WM_COMMAND, context->documentSerial, qv::IntArgs{ID_PATROL_FINISHED, 0}));
  }
  return result;
}
