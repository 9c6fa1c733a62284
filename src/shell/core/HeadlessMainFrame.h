// The main frame without a window, for the tests and the command-line
// runner: the calling thread becomes the UI thread, with a headless channel,
// the main frame's router (the line's timers in front of it) and the open
// CNifDoc with its line block, so that a whole session runs without Qt. The
// frame's own parts (patrol-status bar, clock, commands) are recorded.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "line/ConnectionSettings.h"
#include "line/SessionHooks.h"
#include "platform/HeadlessUiChannel.h"
#include "shell/core/LineFrame.h"
#include "shell/core/LineTimerRouter.h"
#include "shell/core/MainFrameHooks.h"
#include "shell/core/MainFrameRouter.h"
#include "shell/core/NifDocPatrolDocument.h"
#include "shell/core/UserLineBlock.h"

class CNifDoc;
class CNifLine;

class HeadlessMainFrame final : public MainFrameHooks, public LineFrame, public SessionHooks {
 public:
  // doc is open (or made) already; it stays the open document until the
  // frame is destroyed.
  explicit HeadlessMainFrame(CNifDoc& doc);
  ~HeadlessMainFrame() override;
  HeadlessMainFrame(const HeadlessMainFrame&) = delete;
  HeadlessMainFrame& operator=(const HeadlessMainFrame&) = delete;

  CNifLine& Line() { return user_->Line(); }
  // The application's access points, as the line reads them (none at first;
  // the connection sheet is a stand-in that changes nothing).
  CConnectionSettings& Connections() { return connections_; }
  NifDocPatrolDocument& Patrol() { return user_->Patrol(); }
  TextSendSession& TextSend() { return user_->TextSend(); }
  qv::HeadlessUiChannel& Channel() { return channel_; }
  // Where the query's end notice is handed on (SetQuerySheet).
  MainFrameRouter& Router() { return router_; }

  // Starts a session on the first enabled access point: an auto patrol, or a
  // log-in only. False when it could not start.
  bool StartSession(bool autoPatrol);
  // Runs the UI loop until the session has ended and been joined; false after ms.
  bool WaitForSessionEnd(int ms);
  // Runs the UI loop until done() holds; false after ms.
  bool ServeUntil(const std::function<bool()>& done, int ms);

  // MainFrameHooks.
  bool IsConnected() const override { return connectClock_; }
  void SetPatrolState(int animationId) override { patrolStates.push_back(animationId); }
  void RestartTelephony() override {}
  void OnCommand(UINT id) override { commands.push_back(id); }
  bool GetActiveChildPlacement(WINDOWPLACEMENT*, bool*) override { return false; }
  void CloseActiveChild() override {}
  void SetChildRestoring(bool) override {}
  void SetNextChildPlacement(const WINDOWPLACEMENT&) override {}
  void SetBrowserZoom(bool) override {}

  // SessionHooks.
  void MinimizeTerminals() override { ++terminalsMinimized; }
  void ShowPatrolStatusBar() override { patrolBarVisible = true; }
  bool HidePatrolStatusBar() override {
    const bool was = patrolBarVisible;
    patrolBarVisible = false;
    return was;
  }
  void BringTerminalForward() override { ++terminalBroughtForward; }
  bool IsExitAfterPatrol() const override { return exitAfterPatrol; }
  void ClearExitAfterPatrol() override { exitAfterPatrol = false; }
  void RequestClose() override { ++closeRequests; }

  // LineFrame.
  void StartConnectTime() override { connectClock_ = true; }
  void StopConnectTime() override { connectClock_ = false; }
  void SetTimer(UINT id, UINT milliseconds) override;
  void KillTimer(UINT id) override;

  // What the frame was told (UI thread).
  std::vector<int> patrolStates;
  std::vector<UINT> commands;
  int sessionsEnded = 0;
  int stayOnline = 0;
  int terminalsMinimized = 0;
  bool patrolBarVisible = false;
  int terminalBroughtForward = 0;
  bool exitAfterPatrol = false;
  int closeRequests = 0;

 private:
  qv::HeadlessUiChannel channel_;
  CConnectionSettings connections_;
  MainFrameRouter router_{*this};
  LineTimerRouter timers_{router_};
  std::unique_ptr<UserLineBlock> user_;
  bool connectClock_ = false;
};
