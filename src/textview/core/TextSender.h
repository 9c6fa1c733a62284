// Sending a text to the host line by line: the source (a file, read one line
// at a time, or a memory text), its lines cut into pieces at the editor's
// width, each piece ending in CR, and the next piece released by each LF the
// host echoes. The window is a view interface; the line is a send function.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "line/TextSendSink.h"
#include "store/EditorSettings.h"

class TextSendView {
 public:
  virtual ~TextSendView() = default;
  virtual void ShowProgress(const std::string& label, uint64_t total, uint64_t position, int percent,
                            bool skipEnabled) = 0;
  virtual void OnClosed() = 0;
  // The source could not be read on (told before the close).
  virtual void OnReadError() {}
};

class CTextSender final : public TextSendSink {
 public:
  using SendFunction = std::function<bool(const char* data, int length)>;

  CTextSender(EditorSettings settings, SendFunction send, TextSendView* view);

  // The source: a file (false when it cannot be opened) or a memory text.
  bool OpenFile(const std::string& path);
  void OpenText(std::string text, std::string label);
  // A stream of total bytes read as a file is (a read failure is a read error).
  void OpenStream(std::unique_ptr<std::istream> in, uint64_t total, std::string label);

  // The next piece (ending in CR, tabs expanded); false at the end.
  bool GetNextPiece(std::string* piece);
  // Sends the next piece; at the end the progress reaches the total and the sender closes.
  void SendNextPiece();
  void OnReceivedText(const char* text, int length) override;
  void CancelSend() override { Cancel(); }
  void Skip() { SendNextPiece(); }
  void Cancel();
  bool IsClosed() const { return closed_; }
  bool IsCancelled() const { return cancelled_; }
  uint64_t Total() const { return total_; }
  uint64_t Position() const { return position_; }

 private:
  bool ReadLine(std::string* line);
  void Close();
  void ShowProgress();

  EditorSettings settings_;
  SendFunction send_;
  TextSendView* view_;
  std::unique_ptr<std::istream> in_;
  bool fromFile_ = false;
  std::string text_;
  size_t textPos_ = 0;
  std::string label_;
  uint64_t total_ = 0;
  uint64_t linePosition_ = 0;  // where the current line begins in the source
  uint64_t nextLinePosition_ = 0;
  uint64_t position_ = 0;
  std::string line_;
  bool haveLine_ = false;
  std::vector<uint32_t> breaks_;
  size_t piece_ = 0;
  bool cancelled_ = false;
  bool closed_ = false;
  bool readError_ = false;
};
