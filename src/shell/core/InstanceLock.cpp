/*
 * Takes flock locks on small files and keeps the descriptor as the proof of holding: fd_ is -1
 * while nothing is held, and closing it gives the lock up. Both lock classes open their file
 * through OpenLockFile, so its checks come before any lock attempt.
 */
#include "shell/core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Settings.h"

namespace {

// Opens path for locking: no symlink, a regular file of this user, 0600.
int OpenLockFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  // The checks read the open descriptor, not the path, so they concern the very file that will be
  // locked even if the path changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  if ((st.st_mode & 0777) != 0600) (void)::fchmod(fd, 0600);
  return fd;
}

}  // namespace

std::string InstanceLock::LockPath(const std::string& userFolder, const std::string& id) {
  // "/home/u" and "AB" give "/home/u/.AB.lock"; an empty folder gives a relative name.
  std::string folder = userFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "." + id + ".lock";
}

InstanceLock::Result InstanceLock::Take(const std::string& userFolder, const std::string& id,
                                        std::string* refusedPath) {
  // A lock held already is dropped first, even when the new attempt then fails.
  Release();
  const std::string path = LockPath(userFolder, id);
  const int fd = OpenLockFile(path);
  if (fd < 0) {
    if (refusedPath) *refusedPath = path;
    return Result::refused;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    if (errno == EWOULDBLOCK) return Result::heldElsewhere;
    if (refusedPath) *refusedPath = path;
    return Result::refused;
  }
  fd_ = fd;
  return Result::taken;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // drops the lock
  fd_ = -1;
}

RunningLock::~RunningLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RunningLock::DefaultFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return run;
  return qv::Settings::ConfigFolder();
}

bool RunningLock::Take(const std::string& folder) {
  // A second call keeps the first lock and ignores the folder given.
  if (fd_ >= 0) return true;
  const std::string path = folder + "/quorvel-" + std::to_string(::geteuid()) + ".running";
  const int fd = OpenLockFile(path);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::string RuntimeFolder(const std::string& userFolder) {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return run;
  if (userFolder.empty()) return {};
  std::string folder = userFolder;
  if (folder.back() != '/') folder += '/';
  folder += ".run";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // An existing entry passed the mkdir, so its kind and owner are checked here; lstat does not
  // follow a link.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & 0777) != 0700) (void)::chmod(folder.c_str(), 0700);
  return folder;
}
