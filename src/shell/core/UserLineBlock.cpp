/*
 * Wires an open user's document to a line, its text send, patrol and timers, and takes the wiring
 * apart again. The constructor builds each object before those that refer to it, then registers
 * them with the document, timers and router. An auto patrol request comes in through the
 * AutoPatrolStarter interface and starts a session on the line.
 */
#include "shell/core/UserLineBlock.h"

#include "line/NifLine.h"
#include "shell/core/LineTimerRouter.h"
#include "shell/core/MainFrameRouter.h"
#include "store/NifDoc.h"

UserLineBlock::UserLineBlock(CNifDoc& doc, LineFrame& frame, qv::UiChannel& channel, MainFrameRouter& router,
                             LineTimerRouter& timers)
    : doc_(doc), router_(router), timers_(timers), lineDoc_(doc, frame), patrol_(doc, channel) {
  lineDoc_.LoadTerminal();
  line_ = std::make_unique<CNifLine>(lineDoc_, channel);
  textSend_ = std::make_unique<TextSendSession>(*line_, lineDoc_);
  rest_ = std::make_unique<NifDocFrameDocument>(doc, *line_);
  routed_ = std::make_unique<LineRoutedDocument>(*rest_, *line_);
  line_->SetPatrolDocument(&patrol_);
  doc_.SetSessionState(line_.get());
  doc_.SetAutoPatrolStarter(this);
  timers_.SetLine(line_.get());
  router_.SetDocument(routed_.get());
}

UserLineBlock::~UserLineBlock() {
  doc_.SetAutoPatrolStarter(nullptr);
  // The text send keeps a reference to the line, so it must be destroyed before the line is.
  textSend_.reset();
  line_.reset();
  doc_.SetSessionState(nullptr);
  router_.SetDocument(nullptr);
  timers_.SetLine(nullptr);
}

bool UserLineBlock::CanStartAutoPatrol() const { return line_ && line_->CanStartSession(); }

bool UserLineBlock::StartAutoPatrolSession() {
  // Tested before the context is touched, so a refused request leaves the result and the flag as
  // they were.
  if (!CanStartAutoPatrol()) return false;
  line_->Context().result = 0;
  line_->Context().autoPatrol = 1;
  // A patrol that does not start must not leave its flag behind.
  if (line_->StartSession()) return true;
  line_->Context().autoPatrol = 0;
  return false;
}
