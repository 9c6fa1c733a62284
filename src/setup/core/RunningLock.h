// The lock every running Quorvel holds shared on
// $XDG_RUNTIME_DIR/quorvel-<uid>.running. The setup takes it exclusive: it
// fails while Quorvel runs, and while the setup holds it no Quorvel starts.
#pragma once

#include <string>

namespace qv::setup {

std::string RunningLockPath();

class RunningLock {
 public:
  RunningLock() = default;
  ~RunningLock();
  RunningLock(const RunningLock&) = delete;
  RunningLock& operator=(const RunningLock&) = delete;

  // FALSE when a running Quorvel holds the lock (or the file cannot be opened).
  bool TryExclusive();
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace qv::setup
