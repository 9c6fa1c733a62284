/*
 * Runs the line block of an open document on the calling thread by serving a headless channel.
 * Messages pass from the channel through timers_ to router_, and ended sessions come back as a
 * count that the waits watch. The channel is installed before the line block is made and
 * uninstalled after it is gone.
 */
#include "shell/core/HeadlessMainFrame.h"

#include <chrono>

#include "line/NifLine.h"
#include "platform/UiChannel.h"
#include "store/NifDoc.h"

HeadlessMainFrame::HeadlessMainFrame(CNifDoc& doc) : channel_(&timers_) {
  qv::InstallMainFrameChannel(&channel_);
  user_ = std::make_unique<UserLineBlock>(doc, *this, channel_, router_, timers_);
  user_->Rest().onSessionEnded = [this] { ++sessionsEnded; };
  user_->Rest().onStayOnline = [this] { ++stayOnline; };
  Line().SetConnectionSettings(&connections_);
  Line().SetSessionHooks(this);
  Line().SetConnectionSheet([](ConnectionSheetData&) { return false; });
}

HeadlessMainFrame::~HeadlessMainFrame() {
  Line().SetSessionHooks(nullptr);
  // The session ends first (its requests are still served), then the routes go.
  user_.reset();
  channel_.Close();
  qv::InstallMainFrameChannel(nullptr);
}

bool HeadlessMainFrame::StartSession(bool autoPatrol) {
  if (Line().HasSessionThread()) return false;
  Line().Context().result = 0;
  Line().Context().autoPatrol = autoPatrol ? 1 : 0;
  return Line().StartSession() != FALSE;
}

bool HeadlessMainFrame::WaitForSessionEnd(int ms) {
  // The count is taken before serving, so an end counted earlier does not satisfy this wait;
  // without a session thread it succeeds at once.
  const int before = sessionsEnded;
  return ServeUntil([&] { return sessionsEnded != before || !Line().HasSessionThread(); }, ms);
}

bool HeadlessMainFrame::ServeUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  return channel_.ServeWhile([&] { return !done(); }, std::chrono::milliseconds(ms));
}

void HeadlessMainFrame::SetTimer(UINT id, UINT milliseconds) {
  channel_.SetTimer(id, std::chrono::milliseconds(milliseconds));
}

void HeadlessMainFrame::KillTimer(UINT id) { channel_.KillTimer(id); }
