/*
 * Runs one B Plus session on the line and turns its outcome into the thread's exit code.
 */
#include "line/BPlusThread.h"

#include "bplus/TransferLine.h"
#include "line/CommLine.h"
#include "line/TransferStatusSender.h"
#include "patrol/PatrolContext.h"

int BPlusThreadProc(BPlusThreadArgs& args) {
  CCommLine& line = *args.line;
  // Cleared before the sink and the session start, so that no figures of an earlier transfer show
  // in this one.
  line.transferTotal = 0;
  line.transferProgress = 0;
  line.doneFlag = 0;
  CTransferStatusSender sink(*args.channel, line.documentSerial, line);
  CPatrolContext* context = args.context;
  const BPlusOutcome outcome = RunBPlusSession(*args.io, sink, args.settings, [context](const BPlusOutcome& o) {
    context->SetTransferOutcome(o.completed, o.direction, o.path);
  });
  return outcome.succeeded ? 0 : 1;
}
