// The one text send of a user's line: started from a file or a memory text,
// its pieces sent through the line and released by the host's LFs, its start
// and end in the event log. At most one runs; a second start is refused.
#pragma once

#include <memory>
#include <string>

#include "textview/core/TextSender.h"

class CNifLine;
class LineDocument;

class TextSendSession final : public TextSendView {
 public:
  TextSendSession(CNifLine& line, LineDocument& doc) : line_(line), doc_(doc) {}
  ~TextSendSession() override;

  // A file (path) or, with an empty path, the memory text; false when one
  // runs already or the source cannot be read (its message shown).
  bool StartTextSend(const std::string& path, std::string text, bool fromClipboard, const EditorSettings& settings,
                     TextSendView* view = nullptr);
  bool IsRunning() const { return sender_ && !sender_->IsClosed(); }
  // The window's buttons. Skip sends nothing while a transfer runs on the line.
  void Skip();
  void Cancel() {
    if (IsRunning()) sender_->Cancel();
  }
  CTextSender* Sender() { return sender_.get(); }

  // TextSendView: the sender's progress, passed on to the window.
  void ShowProgress(const std::string& label, uint64_t total, uint64_t position, int percent,
                    bool skipEnabled) override;
  void OnClosed() override;
  void OnReadError() override;

 private:
  CNifLine& line_;
  LineDocument& doc_;
  std::unique_ptr<CTextSender> sender_;
  TextSendView* view_ = nullptr;
  std::string path_;
  bool closing_ = false;
};
