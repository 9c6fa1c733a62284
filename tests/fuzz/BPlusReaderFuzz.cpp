// A whole B Plus session fed arbitrary host bytes with zero time-outs: the
// first byte chooses the size of the pieces the line delivers and the options,
// the rest is what the host sends. Downloads land in a scratch folder that is
// emptied after every run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzScratch.h"
#include "bplus/BPlusTransfer.h"

namespace {

class FuzzLine : public TransferLine {
 public:
  FuzzLine(const uint8_t* data, size_t size, size_t piece, bool telnet)
      : data_(data), size_(size), piece_(piece), telnet_(telnet) {}
  bool IsTelnet() const override { return telnet_; }
  bool IsAborted() const override { return false; }
  int Receive(char* buffer, int capacity, int) override {
    size_t n = std::min({piece_, size_ - at_, static_cast<size_t>(capacity)});
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(data_[at_ + i]);
    at_ += n;
    return static_cast<int>(n);
  }
  int OutputQueued() override { return 0; }
  bool WaitForOutputRoom() override { return true; }
  bool Write(const char*, int count) override { return count >= 0; }
  void SetLineState(int) override {}
  void EndBinary(std::string* rest) override { rest->clear(); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  size_t piece_;
  bool telnet_;
};

class NullSink : public TransferStatusSink {
 public:
  void FileStarted() override {}
  void Progress(bool, uint64_t, uint64_t) override {}
  void StatusText(std::string_view) override {}
  void TransferEnded(bool) override {}
  void FileSize(uint64_t) override {}
  void TerminalByte(char) override {}
  void HandBack(const char*, size_t) override {}
};

struct Folders {
  std::filesystem::path root;
  std::filesystem::path down;
  std::filesystem::path up;
  Folders() {
    root = fuzzsupport::ScratchFolder("fuzz-bplus");
    down = root / "down";
    std::filesystem::create_directory(down);
    up = root / "UP.BIN";
    FILE* f = std::fopen(up.c_str(), "wb");
    if (!f) std::abort();
    std::fputs("upload content \x10\x03\x11\xFF", f);
    std::fclose(f);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folders folders;
  if (size == 0) return 0;
  uint8_t options = data[0];
  BPlusSettings settings;
  settings.downloadFolder = folders.down.string();
  settings.uploadFile = folders.up.string();
  settings.resume = options & 0x80;
  settings.idleTimeoutMs = 0;
  settings.timeouts.byteMs = 0;
  settings.nameSeed = 1;
  FuzzLine line(data + 1, size - 1, (options & 0x3F) + 1, options & 0x40);
  NullSink sink;
  RunBPlusSession(line, sink, settings);
  for (const auto& entry : std::filesystem::directory_iterator(folders.down)) {
    // A download is only ever a plain file in the folder.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(entry.path()))) std::abort();
    std::filesystem::remove(entry.path());
  }
  return 0;
}
