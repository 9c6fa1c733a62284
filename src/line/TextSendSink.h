// The open text-send window as the receive path sees it: it gets the
// filtered received text, whose line feeds release its next lines.
#pragma once

class TextSendSink {
 public:
  virtual ~TextSendSink() = default;
  virtual void OnReceivedText(const char* text, int length) = 0;
  // A session starts, or the line was lost: the sending stops and closes.
  virtual void CancelSend() {}
};
