/*
 * Gives each run a folder of its own and writes files into it. Start makes the folder and keeps
 * descriptors open on it and on its lock file; the held lock tells other runs that this one is
 * alive. CleanUp tries that lock in the folders it finds and removes those where it succeeds.
 * CreateFile goes through Start, confirms that the path still leads to the open folder, and
 * creates the file relative to the descriptor. Add only records a path and touches no file.
 */
#include "platform/LaunchedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qv {
namespace {

constexpr char kRunPrefix[] = "run-";
constexpr char kNewPrefix[] = ".new-";
constexpr char kLockName[] = "lock";

// The data must come from lstat or fstat; after a plain stat a symbolic link would pass as its
// target.
bool OwnFolder(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == geteuid(); }

// lstat: a folder of this user, not a symbolic link.
bool IsOwnFolderPath(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && OwnFolder(st);
}

// Creates path and any missing parents with mode 0700.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  // Starts at 1 so that the leading slash is not taken for an empty name. "/a/b" makes "/a" and
  // then "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    // EEXIST also covers things that are not folders, so Start checks the result with
    // IsOwnFolderPath.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The lock belongs to the open file description, not to the process, so two objects in one process
// also exclude each other. The call does not wait: it fails when another holds the lock. The
// zeroed structure covers the whole file and leaves l_pid 0, as this kind of lock requires.
bool TakeLock(int fd) {
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

// Removes name below dirFd with everything in it, never through a link.
void RemoveTree(int dirFd, const char* name) {
  // These flags make the open fail for a plain file or a link, and the name itself is then
  // unlinked.
  const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlinkat(dirFd, name, 0);
    return;
  }
  // From here the DIR owns fd and closedir closes it, so close is needed only when this fails.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) RemoveTree(fd, e->d_name);
    else unlinkat(fd, e->d_name, 0);
  }
  closedir(dir);
  // This works only on an empty folder, so an entry that could not be removed keeps its parents in
  // place.
  unlinkat(dirFd, name, AT_REMOVEDIR);
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Refuses names that could lead out of the folder, and an embedded NUL, at which c_str() would end
// early.
bool IsOneComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::atomic<LaunchedFiles*> g_installed{nullptr};

}  // namespace

LaunchedFiles::LaunchedFiles(std::string base) : base_(base.empty() ? DefaultBase() : std::move(base)) {}

LaunchedFiles::~LaunchedFiles() {
  // Closing the descriptor gives up the lock, and from then on another run's clean-up may take the
  // folder.
  if (lockFd_ >= 0) close(lockFd_);
  if (runFd_ >= 0) close(runFd_);
}

std::string LaunchedFiles::DefaultBase() {
  // Unset, empty and relative values are passed over for the next choice.
  auto absolute = [](const char* v) { return v && v[0] == '/'; };
  std::string root;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); absolute(r)) {
    root = r;
  } else if (const char* c = std::getenv("XDG_CACHE_HOME"); absolute(c)) {
    root = c;
  } else {
    const char* home = std::getenv("HOME");
    root = std::string(absolute(home) ? home : "/tmp") + "/.cache";
  }
  return root + "/Quorvel/attachments";
}

bool LaunchedFiles::CheckFolders() const {
  if (!IsOwnFolderPath(base_) || runFd_ < 0) return false;
  struct stat byPath, byFd;
  // Files are made through the descriptor but returned by path, so both must name the same folder:
  // device and inode have to agree.
  return lstat(run_.c_str(), &byPath) == 0 && fstat(runFd_, &byFd) == 0 && OwnFolder(byPath) &&
         byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

void LaunchedFiles::RemoveEndedRuns(int baseFd) const {
  // closedir closes the descriptor it was given, and baseFd is still needed for the removals
  // below.
  const int listFd = dup(baseFd);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return;
  }
  // The names are collected first so that the folder does not change while readdir walks it.
  std::vector<std::string> ended;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    const bool run = name.rfind(kRunPrefix, 0) == 0, fresh = name.rfind(kNewPrefix, 0) == 0;
    if (!run && !fresh) continue;
    const int fd = openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    const bool own = fstat(fd, &st) == 0 && OwnFolder(st);
    // A folder still being made has no lock file yet; it is left alone.
    const int lock = own ? openat(fd, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
    // A lock that can be taken means that its run has ended. A "run-" folder without a lock file
    // counts as ended too, because MakeRunFolder gives that name only once the lock is held.
    if (lock >= 0) {
      if (TakeLock(lock)) ended.push_back(name);
      close(lock);
    } else if (own && run && errno == ENOENT) {
      ended.push_back(name);
    }
    close(fd);
  }
  closedir(dir);
  for (const std::string& name : ended) RemoveTree(baseFd, name.c_str());
}

bool LaunchedFiles::CleanUp() {
  std::lock_guard lock(mutex_);
  struct stat st;
  if (lstat(base_.c_str(), &st) != 0) return errno == ENOENT;  // nothing to clean
  if (!OwnFolder(st)) return false;
  const int baseFd = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (baseFd < 0) return false;
  // Checked again on the descriptor, since the path may have changed between lstat and open.
  const bool own = fstat(baseFd, &st) == 0 && OwnFolder(st);
  if (own) RemoveEndedRuns(baseFd);
  close(baseFd);
  return own;
}

bool LaunchedFiles::Start() {
  std::lock_guard lock(mutex_);
  if (runFd_ >= 0) return CheckFolders();
  if (!IsOwnFolderPath(base_)) {
    struct stat st;
    if (lstat(base_.c_str(), &st) == 0) return false;  // there, but not a folder of ours
    if (!MakeFolders(base_) || !IsOwnFolderPath(base_)) return false;
  }
  const int baseFd = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (baseFd < 0) return false;
  struct stat st;
  if (fstat(baseFd, &st) != 0 || !OwnFolder(st)) {
    close(baseFd);
    return false;
  }
  // Another run's clean-up may take the new folder in the instant before its
  // lock is held; a second attempt then makes another one.
  bool made = false;
  for (int attempt = 0; attempt < 3 && !made; ++attempt) made = MakeRunFolder(baseFd);
  close(baseFd);
  return made;
}

bool LaunchedFiles::MakeRunFolder(int baseFd) {
  // Made under a name the clean-up passes over until its lock is held.
  std::string temp = base_ + "/" + kNewPrefix + "XXXXXX";
  // mkdtemp fills in the six letters and makes the folder with mode 0700. The letters are kept for
  // the final name, so ".new-Ab12Cd" becomes "run-Ab12Cd".
  if (!mkdtemp(temp.data())) return false;
  const std::string suffix = temp.substr(temp.size() - 6);
  const std::string fresh = std::string(kNewPrefix) + suffix;
  const int runFd = openat(baseFd, fresh.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // O_CLOEXEC keeps a program started later from inheriting the descriptor and holding the lock
  // after this run ends.
  const int lockFd =
      runFd < 0 ? -1 : openat(runFd, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string runName = std::string(kRunPrefix) + suffix;
  // The lock must come before the rename, because the clean-up treats an unlocked "run-" folder as
  // ended.
  if (lockFd < 0 || !TakeLock(lockFd) || renameat(baseFd, fresh.c_str(), baseFd, runName.c_str()) != 0) {
    if (lockFd >= 0) close(lockFd);
    if (runFd >= 0) close(runFd);
    RemoveTree(baseFd, fresh.c_str());
    return false;
  }
  runFd_ = runFd;
  lockFd_ = lockFd;
  run_ = base_ + "/" + runName;
  return true;
}

std::string LaunchedFiles::CreateFile(std::string_view name, std::string_view bytes) {
  // Start locks mutex_ itself, so it has to run before the lock is taken here.
  if (!IsOneComponent(name) || !Start()) return {};
  std::lock_guard lock(mutex_);
  if (!CheckFolders()) return {};
  const std::string file(name);
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  std::string folder = run_;
  int fd = -1;
  // The run folder itself, unless its lock file has the name.
  if (file != kLockName) {
    fd = openat(runFd_, file.c_str(), kFlags, 0600);
    // EEXIST and ELOOP mean that the name is taken and lead on to a sub-folder; other errors end
    // the call.
    if (fd < 0 && errno != EEXIST && errno != ELOOP) return {};
  }
  for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
    // Sub-folders count up from 2 and the counter carries over between calls: a second "a.txt"
    // goes to "2/a.txt", a third to "3/a.txt". If a file is already called "2", mkdirat reports
    // EEXIST and the next number is tried.
    const std::string sub = std::to_string(nextSub_++);
    if (mkdirat(runFd_, sub.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    const int subFd = openat(runFd_, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subFd < 0) return {};
    fd = openat(subFd, file.c_str(), kFlags, 0600);
    close(subFd);
    folder = run_ + "/" + sub;
    if (fd < 0) return {};
  }
  if (fd < 0) return {};
  const bool ok = WriteAll(fd, bytes);
  // close may report a write error late, so its result counts as well. A file that may be
  // incomplete is removed.
  if (close(fd) != 0 || !ok) {
    unlink((folder + "/" + file).c_str());
    return {};
  }
  return folder + "/" + file;
}

void LaunchedFiles::Add(const std::string& path) {
  std::lock_guard lock(mutex_);
  records_.push_back({run_, path});
}

std::vector<LaunchedFiles::Record> LaunchedFiles::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::string LaunchedFiles::runFolder() const {
  std::lock_guard lock(mutex_);
  return run_;
}

LaunchedFiles& Launched() {
  // The acquire pairs with the release in InstallLaunchedFiles, so another thread sees the
  // installed object fully built. Installing null brings back the process's own list.
  if (LaunchedFiles* f = g_installed.load(std::memory_order_acquire)) return *f;
  static LaunchedFiles process;
  return process;
}

void InstallLaunchedFiles(LaunchedFiles* files) { g_installed.store(files, std::memory_order_release); }

}  // namespace qv
