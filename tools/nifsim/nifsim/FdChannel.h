// A Channel on file descriptors: a connected socket, a pseudo-terminal master
// (where POLLHUP means the client closed its port) or standard input/output.
// It has its own wake pipe and watches the host's stop descriptor.
#pragma once

#include <atomic>
#include <functional>

#include "nifsim/Channel.h"

namespace nifsim {

class FdChannel : public Channel {
 public:
  enum class Kind { Socket, Pty, Stdio };

  // The channel closes the descriptors it owns; onClose runs when the host closes the line.
  FdChannel(int readFd, int writeFd, Kind kind, Lifetime& life, bool owns, std::function<void()> onClose = {});
  ~FdChannel() override;

  ReadStatus read(std::string& out, SteadyClock::time_point until) override;
  bool write(std::string_view data, bool raw = false) override;
  void close() override;
  bool isOpen() const override { return open_; }
  void wake() override;

  int readFd() const { return readFd_; }

 private:
  bool peerGone(short revents) const;

  int readFd_;
  int writeFd_;
  Kind kind_;
  Lifetime& life_;
  bool owns_;
  std::function<void()> onClose_;
  std::atomic<bool> open_{true};
  int wake_[2] = {-1, -1};
};

}  // namespace nifsim
