// The open user's side of the terminal view: the ring the line writes, the
// line's state and byte sends, the text send through the user's command
// target (its window included), and the document's commands.
#pragma once

#include "textview/gui/TermView.h"

class CNifDoc;
class CNifLine;
class CTerminalRing;
class TextSendSession;
class UserCommandTarget;

namespace gui {
class CommandRouter;
}

class TerminalHost final : public TermViewHost {
 public:
  TerminalHost(CNifDoc& doc, CNifLine& line, CTerminalRing& ring, TextSendSession& send, UserCommandTarget& target,
               gui::CommandRouter& router)
      : doc_(doc), line_(line), ring_(ring), send_(send), target_(target), router_(router) {}

  CTerminalRing* Ring() override { return &ring_; }
  qvtext::TermInputState InputState() const override;
  bool SendByte(unsigned char byte) override;
  bool SendText(const std::string& cp932, bool fromClipboard) override;
  void Execute(UINT id) override;
  bool IsEnabled(UINT id) override;
  void ShowTerminalProperties() override;

 private:
  CNifDoc& doc_;
  CNifLine& line_;
  CTerminalRing& ring_;
  TextSendSession& send_;
  UserCommandTarget& target_;
  gui::CommandRouter& router_;
};
