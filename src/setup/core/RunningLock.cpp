/*
 * Finds the per-user lock file and holds an flock on it through an open descriptor. Closing the
 * descriptor is what frees the lock, so it lasts as long as the object unless Release comes first.
 */
#include "setup/core/RunningLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qv::setup {

std::string RunningLockPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string base = dir && *dir ? dir : "/tmp";
  return base + "/quorvel-" + std::to_string(::getuid()) + ".running";
}

RunningLock::~RunningLock() { Release(); }

bool RunningLock::TryExclusive() {
  Release();
  int fd = ::open(RunningLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st;
  // The file must belong to this user. LOCK_NB makes a held lock fail at once instead of waiting.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void RunningLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace qv::setup
