// The open user's line block and its routes, as every main frame makes them:
// the line document over the user's CNifDoc, the line (CNifLine) on the
// frame's channel, the patrol's side of the document, and the router's view
// of the document with the line's entries in front. Made when a user opens;
// destroyed first of all when it closes (the session ends while its
// requests are still served, then the routes go).
#pragma once

#include <memory>

#include "shell/core/LineRoutedDocument.h"
#include "shell/core/NifDocFrameDocument.h"
#include "shell/core/NifDocLineDocument.h"
#include "shell/core/NifDocPatrolDocument.h"
#include "shell/core/TextSendSession.h"
#include "store/SessionState.h"

class CNifDoc;
class CNifLine;
class LineFrame;
class LineTimerRouter;
class MainFrameRouter;

namespace qv {
class UiChannel;
}

class UserLineBlock final : private AutoPatrolStarter {
 public:
  UserLineBlock(CNifDoc& doc, LineFrame& frame, qv::UiChannel& channel, MainFrameRouter& router,
                LineTimerRouter& timers);
  ~UserLineBlock();
  UserLineBlock(const UserLineBlock&) = delete;
  UserLineBlock& operator=(const UserLineBlock&) = delete;

  CNifDoc& Document() { return doc_; }
  CNifLine& Line() { return *line_; }
  NifDocPatrolDocument& Patrol() { return patrol_; }
  NifDocFrameDocument& Rest() { return *rest_; }
  // The user's one text send over the line.
  TextSendSession& TextSend() { return *textSend_; }
  // The terminal's screen memory the line writes into.
  CTerminalRing& TerminalRing() { return lineDoc_.GetTerminalRing(); }

 private:
  // AutoPatrolStarter: the document's confirm-then-patrol command.
  bool CanStartAutoPatrol() const override;
  bool StartAutoPatrolSession() override;

  CNifDoc& doc_;
  MainFrameRouter& router_;
  LineTimerRouter& timers_;
  NifDocLineDocument lineDoc_;
  NifDocPatrolDocument patrol_;
  std::unique_ptr<CNifLine> line_;
  std::unique_ptr<TextSendSession> textSend_;
  std::unique_ptr<NifDocFrameDocument> rest_;
  std::unique_ptr<LineRoutedDocument> routed_;
};
