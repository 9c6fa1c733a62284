#include "shell/core/HeadlessMainFrame.h"

#include <chrono>

#include "line/NifLine.h"
#include "platform/UiChannel.h"
#include "store/NifDoc.h"

HeadlessMainFrame::HeadlessMainFrame(CNifDoc& doc)
    : doc_(doc), channel_(&timers_), lineDoc_(doc, *this), patrol_(doc, channel_) {
  qv::InstallMainFrameChannel(&channel_);
  lineDoc_.LoadTerminal();
  line_ = std::make_unique<CNifLine>(lineDoc_, channel_);
  rest_ = std::make_unique<NifDocFrameDocument>(doc, *line_);
  rest_->onSessionEnded = [this] { ++sessionsEnded; };
  rest_->onStayOnline = [this] { ++stayOnline; };
  routed_ = std::make_unique<LineRoutedDocument>(*rest_, *line_);
  timers_.SetLine(line_.get());
  router_.SetDocument(routed_.get());
  line_->SetPatrolDocument(&patrol_);
  line_->SetConnectionSettings(&connections_);
  line_->SetConnectionSheet([](ConnectionSheetData&) { return false; });
  doc_.SetSessionState(line_.get());
}

HeadlessMainFrame::~HeadlessMainFrame() {
  // The session ends first (its requests are still served), then the routes go.
  line_.reset();
  doc_.SetSessionState(nullptr);
  router_.SetDocument(nullptr);
  timers_.SetLine(nullptr);
  channel_.Close();
  qv::InstallMainFrameChannel(nullptr);
}

bool HeadlessMainFrame::StartSession(bool autoPatrol) {
  if (line_->HasSessionThread()) return false;
  line_->Context().result = 0;
  line_->Context().autoPatrol = autoPatrol ? 1 : 0;
  return line_->StartSession() != FALSE;
}

bool HeadlessMainFrame::WaitForSessionEnd(int ms) {
  const int before = sessionsEnded;
  return ServeUntil([&] { return sessionsEnded != before || !line_->HasSessionThread(); }, ms);
}

bool HeadlessMainFrame::ServeUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  return channel_.ServeWhile([&] { return !done(); }, std::chrono::milliseconds(ms));
}

void HeadlessMainFrame::SetTimer(UINT id, UINT milliseconds) {
  channel_.SetTimer(id, std::chrono::milliseconds(milliseconds));
}

void HeadlessMainFrame::KillTimer(UINT id) { channel_.KillTimer(id); }
