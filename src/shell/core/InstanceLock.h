// One user ID open in one process at a time: an exclusive flock on
// ".<ID>.lock" in the user folder, taken before the store is opened and held
// until it closes. The file is opened without following a symlink, must be a
// regular file of this user, is made 0600 and never truncated. Also the
// shared lock every running instance holds on its "running" file, which the
// setup program tries to take exclusively.
#pragma once

#include <string>

class InstanceLock {
 public:
  enum class Result { taken, heldElsewhere, refused };

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // refused: the file is a symlink, not a regular file, not this user's, or
  // cannot be made; *refusedPath names it.
  Result Take(const std::string& userFolder, const std::string& id, std::string* refusedPath = nullptr);
  void Release();
  bool IsHeld() const { return fd_ >= 0; }

  static std::string LockPath(const std::string& userFolder, const std::string& id);

 private:
  int fd_ = -1;
};

// The shared lock on $XDG_RUNTIME_DIR/quorvel-<uid>.running (the settings
// folder when XDG_RUNTIME_DIR is unset), held while the process runs.
class RunningLock {
 public:
  RunningLock() = default;
  ~RunningLock();
  RunningLock(const RunningLock&) = delete;
  RunningLock& operator=(const RunningLock&) = delete;
  bool Take(const std::string& folder);
  static std::string DefaultFolder();

 private:
  int fd_ = -1;
};

// The folder for the process's sockets: $XDG_RUNTIME_DIR, else the user
// folder's own 0700 folder ".run" (made when missing). Empty when neither serves.
std::string RuntimeFolder(const std::string& userFolder);
